// Lists in the Qt builder: the reader's list definitions and items become QTextList objects, one per
// list level as the document nests them, with Qt's marker style where Qt can draw the marker the
// document names, and a marker of our own in the item's text where it cannot.
#pragma once

#include "rtflists.h"

#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextList>
#include <QTextFormat>
#include <QTextListFormat>

#include <map>
#include <utility>

class QTextCursor;

namespace rtfqt {

// On a QTextListFormat whose markers we write ourselves (Qt draws none, its style is undefined):
// the QTextListFormat::Style the document's level asks for.
inline constexpr int LIST_STYLE_PROPERTY = QTextFormat::UserProperty + 0x4C00;
// On the character format of a marker we write ourselves at the start of an item: true.
inline constexpr int LIST_MARKER_PROPERTY = QTextFormat::UserProperty + 0x4C01;

class ListBuilder {
public:
    void define(const rtf::ListDefinition &definition) { m_counter.define(definition); }

    // A list item begins; `cursor` is at the start of its block. Counts it, finds or opens its
    // QTextList and, when Qt will not draw its marker, writes the marker and a tab there.
    // Returns whether something was written.
    bool beginItem(QTextCursor &cursor, const rtf::ListItem &item, const QTextCharFormat &markerFormat);
    // The item's block has its paragraph format (from `leftIndent`, `firstIndent`, in twips):
    // puts it in its list and sets the indents the marker needs. Nothing when no item began.
    void endItem(QTextCursor &cursor, int leftIndent, int firstIndent);

private:
    struct Open {
        // Made with its first block and owned by the document, which deletes it once no block is
        // left in it (its one block given a format again, as the paragraph of a cell that another
        // was merged into is when it ends once more): a new one is made then.
        QPointer<QTextList> list;
        QTextListFormat format;
        bool qtDraws = false;        // Qt draws the marker from the list's style
    };
    using Key = std::pair<rtf::ListCounter::Key, int>;   // how the list counts, and the level
    struct Item {
        bool pending = false;     // an item began and its block has not ended
        bool listed = false;      // it belongs to a list of the open ones
        Key key;                  // which
        bool qtDraws = false;
        bool ownMarker = false;   // we wrote its marker
    };

public:
    // The lists open in one document and the item begun there. A QTextList takes only blocks of
    // its own document: while content goes to another one (a note), these are put aside, and that
    // document's own are taken up; numbers still count on across them.
    struct Saved {
        std::map<Key, Open> lists;
        Item item;
    };
    Saved setAside();
    void takeBack(Saved saved);

private:
    Open &openList(const Key &key, const rtf::ListDefinition &definition, int id);
    void makeRoomForMarker(QTextBlockFormat &format, int leftIndent, int firstIndent) const;

    rtf::ListCounter m_counter;
    std::map<Key, Open> m_lists;
    Item m_item;
};

} // namespace rtfqt
