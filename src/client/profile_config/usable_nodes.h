#pragma once
// Whether a configuration offers the core anything to connect through: a
// YAML mapping whose first "proxies" is a list holding a mapping with a
// "name" that is not null, or whose first "proxy-providers" is a mapping
// with at least one entry. Only the first document counts, and a text that
// is not YAML (or nests beyond the reader's limit) has none.
//
// The text is read as a stream of parse events, never as a tree: a large
// subscription's tree takes several times the text's size, and all the
// answer needs is a few facts about a handful of nodes.
#include <QByteArray>
#include <QString>

namespace tovra {

bool tovraConfigHasUsableNodes(const QByteArray& utf8);
bool tovraConfigHasUsableNodes(const QString& yaml);

} // namespace tovra
