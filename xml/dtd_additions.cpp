#include "xml/dtd_additions.h"

#include <QBuffer>
#include <QHash>
#include <QStringList>
#include <QTextCodec>

#include <algorithm>
#include <vector>

namespace {

// Longer names are not names the reader would take either.
constexpr int kMaxNameLength = 1024;

bool endsName(QChar c) {
  switch (c.unicode()) {
    case '&': case '<': case '>': case '/': case ';': case '=': case '"': case '\'':
      return true;
    default:
      return c.isSpace();
  }
}

// The name that starts at from, up to the first character that cannot be in one.
QStringView nameAt(QStringView text, int from) {
  int end = from;
  while (end < text.size() && end - from <= kMaxNameLength && !endsName(text.at(end))) ++end;
  return text.mid(from, end - from);
}

// Where the text continues after the first marker at or after from; its end when none.
int after(QStringView text, int from, QLatin1String marker) {
  const int at = text.indexOf(marker, from);
  return at < 0 ? text.size() : at + marker.size();
}

class Additions {
 public:
  Additions(const QXmlStreamEntityDeclarations& entities, QStringView declaration, qint64 limit) : limit_(limit) {
    for (const QXmlStreamEntityDeclaration& entity : entities) {
      // Unparsed and external entities are never read into the document.
      if (!entity.notationName().isEmpty() || !entity.systemId().isEmpty()) continue;
      entities_.insert(entity.name().toString(), Measured{entity.value().toString()});
    }
    readDefaults(declaration);
  }

  // What the references and start tags of text add: each reference its whole text, each
  // start tag its defaults. literal receives the characters of the references themselves.
  qint64 in(QStringView text, qint64* literal = nullptr) {
    qint64 total = 0;
    qint64 references = 0;
    for (int i = 0; i < text.size() && total <= limit_;) {
      const QChar c = text.at(i);
      if (c == QLatin1Char('&')) {
        const QStringView name = nameAt(text, i + 1);
        const int end = i + 1 + name.size();
        if (end < text.size() && text.at(end) == QLatin1Char(';')) {
          const auto it = entities_.find(name.toString());
          if (it != entities_.end()) {
            total = plus(total, measured(*it));
            references += name.size() + 2;
          }
          i = end + 1;
          continue;
        }
      } else if (c == QLatin1Char('<')) {
        const QStringView rest = text.mid(i);
        if (rest.startsWith(QLatin1String("<!--"))) {
          i = after(text, i + 4, QLatin1String("-->"));
          continue;
        }
        if (rest.startsWith(QLatin1String("<![CDATA["))) {
          i = after(text, i + 9, QLatin1String("]]>"));
          continue;
        }
        if (rest.startsWith(QLatin1String("<?"))) {
          i = after(text, i + 2, QLatin1String("?>"));
          continue;
        }
        const QStringView name = nameAt(text, i + 1);
        if (!name.isEmpty()) {
          total = plus(total, defaultsLength(name.toString()));
          i += 1 + name.size();
          continue;
        }
      }
      ++i;
    }
    if (literal) *literal = references;
    return total;
  }

 private:
  // A text as read: its own characters and what its references and start tags add.
  struct Measured {
    QString text;
    qint64 length = -1;  // not measured yet
    bool measuring = false;
  };

  qint64 plus(qint64 a, qint64 b) const { return std::min(limit_ + 1, a + b); }

  // The length of the text once read. Its own reference (the reader refuses such a
  // cycle) counts nothing more.
  // Entities nested deeper than kMaxNesting count as too much: no real declaration nests
  // so, and measuring a chain of any depth would take a stack of its depth.
  qint64 measured(Measured& m) {
    if (m.length >= 0) return m.length;
    if (m.measuring) return 0;
    if (nesting_ >= kMaxNesting) return limit_ + 1;
    m.measuring = true;
    ++nesting_;
    qint64 literal = 0;
    const qint64 added = in(m.text, &literal);
    --nesting_;
    m.measuring = false;
    return m.length = plus(m.text.size() - literal, added);
  }

  qint64 defaultsLength(const QString& element) {
    const auto it = defaults_.find(element);
    if (it == defaults_.end()) return 0;
    qint64 total = 0;
    for (Measured& value : *it) total = plus(total, measured(value));
    return total;
  }

  // Each quoted text of an attribute-list declaration is a default value (types and
  // keywords are never quoted).
  void readDefaults(QStringView declaration) {
    const QLatin1String keyword("<!ATTLIST");
    for (int at = declaration.indexOf(keyword); at >= 0; at = declaration.indexOf(keyword, at)) {
      int i = at + keyword.size();
      while (i < declaration.size() && declaration.at(i).isSpace()) ++i;
      const QStringView element = nameAt(declaration, i);
      i += element.size();
      std::vector<Measured>& values = defaults_[element.toString()];
      while (i < declaration.size() && declaration.at(i) != QLatin1Char('>')) {
        const QChar quote = declaration.at(i);
        if (quote != QLatin1Char('"') && quote != QLatin1Char('\'')) {
          ++i;
          continue;
        }
        int end = declaration.indexOf(quote, i + 1);
        if (end < 0) end = declaration.size();
        values.push_back(Measured{declaration.mid(i + 1, end - i - 1).toString()});
        i = end + 1;
      }
      at = i;
    }
  }

  static constexpr int kMaxNesting = 256;
  qint64 limit_;
  int nesting_ = 0;
  QHash<QString, Measured> entities_;
  QHash<QString, std::vector<Measured>> defaults_;
};

}  // namespace

qint64 dtdAdditions(QStringView body, const QXmlStreamEntityDeclarations& entities, QStringView declaration,
                    qint64 limit) {
  if (entities.isEmpty() && !declaration.contains(QLatin1String("<!ATTLIST"))) return 0;
  return Additions(entities, declaration, limit).in(body);
}

namespace {

// The bytes as the reader reads them in text mode (without their CR characters), decoded
// by the encoding the document declares, else by its byte-order mark, else as UTF-8.
QString decodedDocument(const QByteArray& content, const QString& declaredEncoding) {
  QByteArray bytes = content;
  bytes.replace('\r', QByteArray());
  QTextCodec* codec = declaredEncoding.isEmpty() ? nullptr : QTextCodec::codecForName(declaredEncoding.toLatin1());
  if (!codec) codec = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForName("UTF-8"));
  return codec->toUnicode(bytes);
}

}  // namespace

qint64 dtdAdditions(const QXmlStreamReader& reader, const QByteArray& content, qint64 limit) {
  const QXmlStreamEntityDeclarations entities = reader.entityDeclarations();
  const QStringRef declaration = reader.text();
  if (entities.isEmpty() && !declaration.contains(QLatin1String("<!ATTLIST"))) return 0;
  const QString document = decodedDocument(content, reader.documentEncoding().toString());
  // The reader's offset counts the characters it took from the document, not what
  // references gave: the declaration ends just before it.
  const qint64 end = reader.characterOffset();
  if (end <= 0 || end > document.size() || document.at(int(end - 1)) != QLatin1Char('>')) return limit + 1;
  return dtdAdditions(QStringView(document).mid(int(end)), entities, declaration, limit);
}

qint64 dtdAdditions(const QByteArray& content, qint64 limit) {
  QBuffer buffer;
  buffer.setData(content);
  if (!buffer.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  QXmlStreamReader reader(&buffer);
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) break;
    if (token == QXmlStreamReader::DTD) return dtdAdditions(reader, content, limit);
  }
  return 0;
}
