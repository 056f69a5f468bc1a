/*
 * Free helpers that read common element shapes directly from a QXmlStreamReader, without variable
 * expansion, and format reader positions for log messages. Element names compare
 * case-insensitively, while attribute names are looked up exactly as given. readVars and
 * readFileSet consume child elements until the reader leaves the current element, and both return
 * 0 whatever they meet.
 */
#include "xml/xml_element_readers.h"

#include "platform/file_name_codec.h"

XmlPlace placeOf(const QXmlStreamReader& reader) { return {reader.lineNumber(), reader.columnNumber()}; }

QString placeText(const XmlPlace& place) {
  return QStringLiteral("Line: %1. Column: %2").arg(place.line).arg(place.column);
}

QString filePlaceText(const QString& file, const XmlPlace& place) {
  return QStringLiteral("This XML file: '%1'. %2").arg(platform::readableName(file), placeText(place));
}

// Compares only the local name, ignoring case: "VAR" matches "var".
bool isElementNamed(const QXmlStreamReader& reader, const QString& name) {
  return reader.name().compare(name, Qt::CaseInsensitive) == 0;
}

// Returns false and leaves `out` untouched when the attribute is absent; an attribute with an
// empty value gives true and an empty string.
bool readRawAttribute(const QXmlStreamReader& reader, const QString& name, QString& out) {
  const QXmlStreamAttributes attributes = reader.attributes();
  if (!attributes.hasAttribute(name)) return false;
  out = attributes.value(name).toString();
  return true;
}

// Loops over the children of the current element and skips those not named "vars". Within each
// "vars", a "var" with a nonempty trimmed name is stored with its value untrimmed; the reader then
// skips to that child's end.
int readVars(QXmlStreamReader& reader, XmlVarsMap& map) {
  while (reader.readNextStartElement()) {
    if (!isElementNamed(reader, QStringLiteral("vars"))) {
      reader.skipCurrentElement();
      continue;
    }
    while (reader.readNextStartElement()) {
      if (isElementNamed(reader, QStringLiteral("var"))) {
        QString name, value;
        readRawAttribute(reader, QStringLiteral("name"), name);
        readRawAttribute(reader, QStringLiteral("value"), value);
        name = name.trimmed();
        if (!name.isEmpty()) map.emplace(name, value);
      }
      reader.skipCurrentElement();
    }
  }
  return 0;
}

// `set` is reset first, so nothing from an earlier call remains. A missing "dir", "name" or
// "targetsubdir" stays empty, and an "exclude" without a name still appends an empty entry.
int readFileSet(QXmlStreamReader& reader, FileSetInfo& set) {
  set = FileSetInfo();
  readRawAttribute(reader, QStringLiteral("dir"), set.dir);
  while (reader.readNextStartElement()) {
    if (isElementNamed(reader, QStringLiteral("include"))) {
      FileSetInclude include;
      readRawAttribute(reader, QStringLiteral("name"), include.name);
      readRawAttribute(reader, QStringLiteral("targetsubdir"), include.targetsubdir);
      set.includes.push_back(include);
    } else if (isElementNamed(reader, QStringLiteral("exclude"))) {
      QString name;
      readRawAttribute(reader, QStringLiteral("name"), name);
      set.excludes.append(name);
    }
    reader.skipCurrentElement();
  }
  return 0;
}
