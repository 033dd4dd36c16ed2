// The toolkit's texts in both encodings: what each byte text shows, what
// each shown text gives back, how many characters it counts, and what an edit
// takes and refuses.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <string>

#include "platform/ui/ansi_text.h"
#include "platform/ui/edit.h"

namespace zelta::ui {
namespace {

struct Case {
    const char* name;
    const char* shown;        // UTF-8 here, the widget's text
    std::string windows1252;  // the toolkit's text in Windows-1252; empty when it has none
    const char* utf8;         // the toolkit's text in UTF-8
    std::size_t characters;   // code points
};

// The five bytes Windows-1252 leaves undefined are the C1 controls of their
// number in both encodings.
const Case kCases[] = {
    {"ASCII", "Hello, world!", "Hello, world!", "Hello, world!", 13},
    {"Latin-1", "\u00E9\u00E8\u00FC\u00DF\u00FF", "\xE9\xE8\xFC\xDF\xFF",
     "\xC3\xA9\xC3\xA8\xC3\xBC\xC3\x9F\xC3\xBF", 5},
    {"0x80 to 0x9F", "\u20AC\u201A\u0192\u2026\u2122\u0161\u0178", "\x80\x82\x83\x85\x99\x9A\x9F",
     "\xE2\x82\xAC\xE2\x80\x9A\xC6\x92\xE2\x80\xA6\xE2\x84\xA2\xC5\xA1\xC5\xB8", 7},
    {"undefined bytes", "\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D",
     "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", 5},
    {"CJK", "\u4E2D\u6587", "", "\xE4\xB8\xAD\xE6\x96\x87", 2},
    {"emoji", "a\U0001F600b", "",
     "a\xF0\x9F\x98\x80"
     "b",
     3},
    {"combining", "e\u0301", "", "e\xCC\x81", 2},
};

TEST(TextEncoding, EachTextInBothEncodings) {
    for (const Case& c : kCases) {
        const QString shown = QString::fromUtf8(c.shown);
        EXPECT_EQ(CountCharacters(shown), c.characters) << c.name;
        {
            ScopedTextEncoding encoding(TextEncoding::kUtf8);
            EXPECT_EQ(FromAnsi(c.utf8), shown) << c.name;
            EXPECT_EQ(ToAnsi(shown), c.utf8) << c.name;
            EXPECT_TRUE(IsAnsi(shown)) << c.name;
            EXPECT_EQ(CountCharacters(std::string_view(c.utf8)), c.characters) << c.name;
        }
        ScopedTextEncoding encoding(TextEncoding::kWindows1252);
        EXPECT_EQ(IsAnsi(shown), !c.windows1252.empty()) << c.name;
        if (c.windows1252.empty()) continue;
        EXPECT_EQ(FromAnsi(c.windows1252), shown) << c.name;
        EXPECT_EQ(ToAnsi(shown), c.windows1252) << c.name;
        EXPECT_EQ(CountCharacters(std::string_view(c.windows1252)), c.characters) << c.name;
        EXPECT_EQ(FromWindows1252(c.windows1252), shown) << c.name;
    }
}

TEST(TextEncoding, Windows1252TextsKeepTheirMeaningInUtf8) {
    ScopedTextEncoding encoding(TextEncoding::kUtf8);
    EXPECT_EQ(FromWindows1252("\xBB \x80"), QString::fromUtf8("\u00BB \u20AC"));
    EXPECT_EQ(ToolkitText("\xBB \x80"), "\xC2\xBB \xE2\x82\xAC");
    ScopedTextEncoding windows1252(TextEncoding::kWindows1252);
    EXPECT_EQ(ToolkitText("\xBB \x80"), "\xBB \x80");
}

TEST(TextEncoding, BytesThatAreNoUtf8ShowAsReplacementCharacters) {
    ScopedTextEncoding encoding(TextEncoding::kUtf8);
    struct Bad {
        std::string bytes;
        const char* shown;
    };
    const Bad cases[] = {
        {"a\xE9z", "a\uFFFDz"},        // a Windows-1252 letter
        {"\xC0\xAF", "\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", "\uFFFD"},    // a surrogate
        {"x\xF0\x9F\x98", "x\uFFFD"},  // cut short
    };
    for (const Bad& c : cases) EXPECT_EQ(FromAnsi(c.bytes), QString::fromUtf8(c.shown)) << c.shown;
    // A lone surrogate has no UTF-8 form.
    const QString lone = QString(QChar(0xD83D)) + QStringLiteral("x");
    EXPECT_FALSE(IsAnsi(lone));
    EXPECT_EQ(ToAnsi(lone), "?x");
}

TEST(TextEncoding, CopyTextNeverCutsASequence) {
    ScopedTextEncoding encoding(TextEncoding::kUtf8);
    const std::string text = "a\xF0\x9F\x98\x80\xC3\xA9";  // a, emoji, e-acute
    struct Cut {
        std::size_t count;
        std::string copied;
    };
    const Cut cases[] = {
        {2, "a"}, {5, "a"}, {6, "a\xF0\x9F\x98\x80"}, {7, "a\xF0\x9F\x98\x80"}, {8, text}};
    for (const Cut& c : cases) {
        char buffer[16];
        EXPECT_EQ(CopyText(buffer, c.count, text), c.copied.size()) << c.count;
        EXPECT_EQ(std::string(buffer), c.copied) << c.count;
    }
}

void Type(Edit& edit, const QString& text) {
    for (char32_t code : text.toUcs4()) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                      QString::fromUcs4(&code, 1));
        QCoreApplication::sendEvent(&edit, &key);
    }
}

// Characters are counted as code points: a character beyond the basic plane
// (two QChars) counts once.
TEST(TextEncoding, EditLimitsCountCharacters) {
    ScopedTextEncoding encoding(TextEncoding::kUtf8);
    const QString emoji = QString::fromUtf8("\U0001F600");
    QString full;
    for (int i = 0; i < 79; ++i) full += emoji;

    Edit typed(205, 0, nullptr);
    typed.SetLimit(79);
    Type(typed, full + emoji);
    EXPECT_EQ(typed.text(), full) << "the 80th is refused";
    EXPECT_EQ(typed.Text().size(), 79u * 4);

    Edit pasted(205, 0, nullptr);
    pasted.SetLimit(79);
    pasted.insert(QStringLiteral("ab"));
    pasted.setCursorPosition(1);
    pasted.insert(full);  // cut to the 77 that fit, between a and b
    EXPECT_EQ(CountCharacters(pasted.text()), 79u);
    EXPECT_EQ(pasted.text(), QStringLiteral("a") + full.left(77 * 2) + QStringLiteral("b"));

    Edit name(205, 0, nullptr);
    name.SetLimit(15);
    const QString cjk = QString::fromUtf8(
        "\u5730\u56FE\u540D\u5B57\u4E00\u4E8C\u4E09\u56DB"
        "\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u767E");
    Type(name, cjk + QString::fromUtf8("\u5343"));
    EXPECT_EQ(name.text(), cjk);
    EXPECT_EQ(name.Text().size(), 45u);
    name.SetText(name.Text() + "x");
    EXPECT_EQ(name.text(), cjk) << "SetText cuts to the limit";
}

// In Windows-1252 a character the encoding lacks is refused, and the offer is
// asked once for the attempt; once it sets UTF-8 the edit takes the attempt.
TEST(TextEncoding, EditOffersTheEncodingOncePerAttempt) {
    ScopedTextEncoding encoding(TextEncoding::kWindows1252);
    for (bool yes : {false, true}) {
        int asked = 0;
        Edit::SetEncodingOffer([&] {
            ++asked;
            if (yes) SetTextEncoding(TextEncoding::kUtf8);
            return yes;
        });
        Edit edit(205, 0, nullptr);
        edit.SetText("za");
        edit.setCursorPosition(1);
        edit.insert(QString::fromUtf8("\u017C\U0001F600"));
        edit.insert(QString::fromUtf8("\u0142"));  // while the first is still to be asked
        EXPECT_EQ(edit.text(), QStringLiteral("za")) << "refused first";
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, 1) << yes;
        EXPECT_EQ(edit.text(), QString::fromUtf8(yes ? "z\u017C\U0001F600a" : "za")) << yes;
        SetTextEncoding(TextEncoding::kWindows1252);
    }
    Edit::SetEncodingOffer(nullptr);
}

}  // namespace
}  // namespace zelta::ui
