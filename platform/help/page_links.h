// What screen readers find of the help viewer's page: the text, read as Qt
// reads it, and each link as an accessible child of the page (role Link,
// named by its text, pressed to follow it). Qt's own interface for a text
// browser has no links, and its Linux bridge offers AT-SPI no hypertext, so
// a link is known to a screen reader only as such a child. When Tab selects
// a link, the link takes the accessible focus, and a reader announces it.
//
// Thread safety: GUI thread only.
#pragma once

#include <QString>
#include <vector>

class QTextBrowser;
class QTextDocument;

namespace zelta::help {

struct PageLink {
    int start = 0;  // document positions of the link's text: [start, end)
    int end = 0;
    QString href;
    QString text;
};

// The document's links in their order; neighbouring fragments with one
// target are one link.
std::vector<PageLink> PageLinks(const QTextDocument& document);

// Gives browser the interface above, and announces a link selected by the
// keyboard. REQUIRES: called once, before anything asks for browser's
// accessible interface (Qt keeps the first one made).
void ExposePageLinks(QTextBrowser* browser);

}  // namespace zelta::help
