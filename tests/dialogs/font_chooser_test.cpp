// The font face chooser: which faces it offers, in which order, what it
// preselects, and what OK, Cancel and OK without a selection give back.
#include <gtest/gtest.h>

#include <QAccessible>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "editor/dialogs/font_chooser.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/push_button.h"
#include "resources/ids/boxes_ids.h"
#include "tests/support/accessible.h"

namespace zelta {
namespace {

using testing::PressAndServe;
using testing::WhenDialogOpens;
namespace font_ids = resources::font_ids;

// The order is neither sorted nor grouped by type, and arial is in lower case, so that the tests
// see the chooser's own sorting and filtering. The longest name has exactly 32 characters. Times
// is also the beginning of Times New Roman, which matters for the search by prefix.
const std::vector<ui::FontFace> kFaces = {
    {"Times New Roman", ui::kTrueTypeFontType, ui::kAnsiCharset},
    {"Fixedsys", ui::kRasterFontType, ui::kAnsiCharset},
    {"Symbol", ui::kTrueTypeFontType, ui::kSymbolCharset},
    {"arial", ui::kTrueTypeFontType, ui::kAnsiCharset},
    {"Courier New", ui::kTrueTypeFontType, ui::kAnsiCharset},
    {"Times", ui::kTrueTypeFontType, ui::kGreekCharset},
    {"A face with a name of thirty-two", ui::kTrueTypeFontType, ui::kAnsiCharset},
    {"Courier", ui::kRasterFontType, ui::kRussianCharset},
};

std::vector<std::string> Entries(ui::ComboBox* list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list->Count(); ++i) entries.push_back(list->Text(i));
    return entries;
}

// What the chooser showed, and what it gave back.
struct Outcome {
    // 99 is neither of the results the tests expect, 1 for OK and 0 for Cancel, and -1 below is no
    // character set in kFaces. A value that the chooser did not write is therefore noticed.
    std::uint16_t result = 99;
    std::string face;
    int charset = -1;
    std::string caption;
    std::vector<std::string> entries;
    std::vector<int> charsets;
    std::string preselected;
};

// Runs the chooser; once it is open, picks the entry named pick (unless it
// is null) and presses the button with id press.
Outcome Choose(std::string face, unsigned mask, const char* pick, int press,
               const char* prompt = "Choose a font to display!") {
    Outcome run;
    // Set up before ChooseFontFace, which comes back only when the dialog is closed. The callback
    // fills run from inside that call, while the list still exists.
    auto waiter = WhenDialogOpens(kFontChooserTemplate, [&](ui::Dialog* dialog) {
        ui::ComboBox* list = dialog->Combo(font_ids::kFaces);
        run.caption = dialog->Caption();
        run.entries = Entries(list);
        for (int i = 0; i < list->Count(); ++i) {
            run.charsets.push_back(static_cast<int>(list->ItemData(i)));
        }
        // CurSel() gives kCbErr when nothing is selected, and that must not be used as an index.
        run.preselected = list->CurSel() == ui::kCbErr ? "(none)" : list->Text(list->CurSel());
        if (pick != nullptr) list->SetCurSel(list->FindExact(-1, pick));
        EXPECT_TRUE(PressAndServe(dialog->Button(press)));
    });
    // face is this function's own copy; the chooser writes the new name into it, so the caller's
    // string stays as it was.
    run.result = ChooseFontFace(prompt, face, mask, &run.charset, kFaces);
    run.face = face;
    return run;
}

// The sorting ignores case: arial comes before Courier New, where a comparison by bytes would put
// it last.
TEST(FontChooserTest, OffersTheFacesOfTheMaskSortedWithTheirCharacterSets) {
    Outcome run = Choose("Times New Roman", ui::kTrueTypeFontType, nullptr, font_ids::kCancel);
    EXPECT_EQ(run.caption, "Choose a font to display!");
    // Raster faces and a name that a font description cannot hold are left out.
    EXPECT_EQ(run.entries, (std::vector<std::string>{"arial", "Courier New", "Symbol", "Times",
                                                     "Times New Roman"}));
    // The numbers stand in the order of the entries: Symbol has 2, Times has 161 for Greek, the
    // others 0. This ties each character set to its face after the sorting.
    EXPECT_EQ(run.charsets, (std::vector<int>{0, 0, 2, 161, 0}));

    Outcome raster = Choose("", ui::kRasterFontType, nullptr, font_ids::kCancel);
    EXPECT_EQ(raster.entries, (std::vector<std::string>{"Courier", "Fixedsys"}));
    EXPECT_EQ(raster.charsets, (std::vector<int>{204, 0}));
}

// The list is arial, Courier New, Symbol, Times, Times New Roman. An entry matches when it begins
// with the current face, in either case: "Cour" finds Courier New, and "Times" stops at Times,
// which comes before Times New Roman. An empty face selects nothing, although every entry begins
// with an empty text.
TEST(FontChooserTest, PreselectsByPrefixStartingAfterTheFirstEntry) {
    struct Case {
        const char* current;
        const char* selected;
    } cases[] = {
        {"Times New Roman", "Times New Roman"},
        {"times new roman", "Times New Roman"},
        {"Cour", "Courier New"},
        {"Times", "Times"},
        // The search starts after the first entry and comes back to it last.
        {"Arial", "arial"},
        {"Liberation Serif", "(none)"},
        {"", "(none)"},
    };
    for (const Case& c : cases) {
        Outcome run = Choose(c.current, ui::kTrueTypeFontType, nullptr, font_ids::kCancel);
        EXPECT_EQ(run.preselected, c.selected) << c.current;
    }
}

// The order of the runs matters, because the chooser carries the character set from one call to
// the next.
TEST(FontChooserTest, OkGivesTheFaceAndCancelKeepsEverything) {
    Outcome ok = Choose("Times New Roman", ui::kTrueTypeFontType, "Symbol", font_ids::kOk);
    EXPECT_EQ(ok.result, 1);
    EXPECT_EQ(ok.face, "Symbol");
    EXPECT_EQ(ok.charset, ui::kSymbolCharset);

    // The character set of the last OK is kept for the next uses.
    Outcome cancel = Choose("Times New Roman", ui::kTrueTypeFontType, "Times", font_ids::kCancel);
    // Choose starts each run with a character set of -1, so the symbol set seen here was written
    // by the chooser even though it was cancelled. The set of Times, which was picked, is not
    // taken.
    EXPECT_EQ(cancel.result, 0);
    EXPECT_EQ(cancel.face, "Times New Roman");
    EXPECT_EQ(cancel.charset, ui::kSymbolCharset);

    // OK while nothing is selected (the current face is not installed, the
    // user picked none): as Cancel.
    Outcome none = Choose("Liberation Serif", ui::kTrueTypeFontType, nullptr, font_ids::kOk);
    EXPECT_EQ(none.preselected, "(none)");
    EXPECT_EQ(none.result, 0);
    EXPECT_EQ(none.face, "Liberation Serif");
    EXPECT_EQ(none.charset, ui::kSymbolCharset);

    // A new OK replaces the kept set: from here on it is the Greek one of Times.
    Outcome greek = Choose("Symbol", ui::kTrueTypeFontType, "Times", font_ids::kOk);
    EXPECT_EQ(greek.result, 1);
    EXPECT_EQ(greek.face, "Times");
    EXPECT_EQ(greek.charset, ui::kGreekCharset);
}

// A prompt of 100 letters must come out as its first 79, without an error or a mark for the cut.
TEST(FontChooserTest, PromptIsCutTo79Characters) {
    const std::string prompt(100, 'p');
    Outcome run =
        Choose("Times", ui::kTrueTypeFontType, nullptr, font_ids::kCancel, prompt.c_str());
    EXPECT_EQ(run.caption, std::string(79, 'p'));
}

TEST(FontChooserTest, InstalledFacesOnceEachWithTheirCharacterSets) {
    // These are the faces of the machine and not kFaces, so the test checks rules for all of them
    // and names just one.
    const std::vector<ui::FontFace> faces = ui::EnumFontFaces();
    std::set<std::string> names;
    for (const ui::FontFace& face : faces) {
        // insert() reports false in second when the name was already there, which is how a
        // duplicate shows.
        EXPECT_TRUE(names.insert(face.name).second) << face.name << " twice";
        // Qt writes a family that several foundries supply as "Name [Foundry]".
        EXPECT_EQ(face.name.find(" ["), std::string::npos) << face.name << ": a foundry";
    }
    // Qt's generic families are not faces.
    for (const char* generic : {"Serif", "Sans Serif", "Monospace"}) {
        EXPECT_EQ(names.count(generic), 0u) << generic;
    }
    auto find = [&](const std::string& name) {
        return std::find_if(faces.begin(), faces.end(),
                            [&](const ui::FontFace& face) { return face.name == name; });
    };
    // fonts-liberation2 is among the packages the build installs.
    auto liberation = find("Liberation Sans");
    // Has to stop the test on failure, since the lines below dereference the iterator.
    ASSERT_NE(liberation, faces.end());
    EXPECT_EQ(liberation->type, ui::kTrueTypeFontType);
    EXPECT_EQ(liberation->charset, ui::kAnsiCharset);
}

// When a face supports several systems, one wins by rank and not by its place in the list: Symbol
// beats Latin, Latin beats Greek and Cyrillic, Cyrillic beats Greek. Japanese wins over both
// Chinese systems although it is listed last. A system without a set of its own, such as
// Devanagari, and an empty list both give the default set.
TEST(FontChooserTest, CharacterSetOfTheWritingSystems) {
    using W = QFontDatabase::WritingSystem;
    struct Case {
        QList<W> systems;
        int charset;
    } cases[] = {
        {{W::Latin, W::Greek, W::Cyrillic}, ui::kAnsiCharset},
        {{W::Latin, W::Symbol}, ui::kSymbolCharset},
        {{W::Symbol}, ui::kSymbolCharset},
        {{W::Cyrillic}, ui::kRussianCharset},
        {{W::Greek, W::Cyrillic}, ui::kRussianCharset},
        {{W::Greek}, ui::kGreekCharset},
        {{W::Hebrew}, ui::kHebrewCharset},
        {{W::Arabic}, ui::kArabicCharset},
        {{W::Thai}, ui::kThaiCharset},
        {{W::Vietnamese}, ui::kVietnameseCharset},
        {{W::SimplifiedChinese, W::TraditionalChinese, W::Japanese}, ui::kShiftJisCharset},
        {{W::Korean}, ui::kHangulCharset},
        {{W::SimplifiedChinese}, ui::kGb2312Charset},
        {{W::TraditionalChinese}, ui::kChineseBig5Charset},
        {{W::Devanagari}, ui::kDefaultCharset},
        {{}, ui::kDefaultCharset},
    };
    for (const Case& c : cases) {
        // The message gives only the number of systems, so several cases share the same one; the
        // expected character set tells them apart.
        EXPECT_EQ(ui::CharsetOf(c.systems), c.charset) << c.systems.size();
    }
}

}  // namespace
}  // namespace zelta
