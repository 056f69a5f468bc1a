#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>

// A document of docs/, read whole; empty when it cannot be read.
inline QString readDoc(const char* name) {
  QFile file(QStringLiteral(VARKEL_TEST_DATA_DIR "/../../docs/") + QLatin1String(name));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  return QString::fromUtf8(file.readAll());
}

// The text under the "## <title>" heading, up to the next heading of that level.
inline QString docSection(const QString& doc, const QString& title) {
  const QRegularExpression heading(QStringLiteral("^## ") + QRegularExpression::escape(title) + QStringLiteral("\\s*$"),
                                   QRegularExpression::MultilineOption);
  const QRegularExpressionMatch start = heading.match(doc);
  if (!start.hasMatch()) return QString();
  const int from = start.capturedEnd();
  const int to = doc.indexOf(QRegularExpression(QStringLiteral("^## "), QRegularExpression::MultilineOption), from);
  return doc.mid(from, to < 0 ? -1 : to - from);
}
