#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

// What the document type declaration of an XML document adds to it as it is read: each
// entity reference counts the characters it expands to (its replacement text, with the
// references and start tags in that text counted the same way), and each start tag the
// default values that the attribute-list declarations give its element. The reader of
// Qt builds all of it in memory before any element is handed on, and a few bytes may
// stand for millions of characters.

// The additions of body (the document after its declaration) under the declared entities
// and the declaration's text as the reader gives it (parameter entities expanded).
// Comments, CDATA sections and processing instructions add nothing. Counting ends past
// limit: the result is then limit + 1, as it is for entities nested more than 256 deep.
qint64 dtdAdditions(QStringView body, const QXmlStreamEntityDeclarations& entities, QStringView declaration,
                    qint64 limit);

// The additions of the document that reader reads from content (in text mode), the reader
// standing on its declaration (a DTD token). A document that the reader decodes otherwise
// than its encoding says cannot be measured, and counts as beyond limit.
qint64 dtdAdditions(const QXmlStreamReader& reader, const QByteArray& content, qint64 limit);

// The same for the document in content, read by a reader of its own up to its first
// element; 0 for a document without a declaration.
qint64 dtdAdditions(const QByteArray& content, qint64 limit);
