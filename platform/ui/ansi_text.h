// The texts behind the toolkit, at the edge of the widgets.
//
// Behind the toolkit every text is a string of bytes in one encoding, the
// toolkit's text encoding: Windows-1252 unless the program sets UTF-8
// (SetTextEncoding), which the editor does for a configuration file of
// UTF-8 texts. Qt holds Unicode. One setting, not an encoding carried with
// every text, because all the texts a program hands the toolkit at one time
// come from one file, and its own texts are ASCII.
//
// In Windows-1252 the two conversions are inverse for every byte 1 to 255:
// the five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for the control characters U+0081 and so on, like the other
// bytes from 0x80 to 0xFF that Latin-1 maps to themselves. In UTF-8 they are
// inverse for every valid UTF-8 text.
//
// Texts that are Windows-1252 whatever the setting (the dialog templates,
// resources, the editor's own tables of Windows-1252 characters) go through
// FromWindows1252 or ToolkitText.
//
// Thread safety: GUI thread only, like the widgets.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelta::ui {

enum class TextEncoding : std::uint8_t { kWindows1252 = 0, kUtf8 = 1 };

// The encoding of every text the toolkit takes and gives from now on. Texts
// the widgets already show stay as they are.
void SetTextEncoding(TextEncoding encoding);
TextEncoding CurrentTextEncoding();

// Sets an encoding for its own lifetime, then puts the previous one back.
class ScopedTextEncoding {
  public:
    explicit ScopedTextEncoding(TextEncoding encoding) : previous_(CurrentTextEncoding()) {
        SetTextEncoding(encoding);
    }
    ~ScopedTextEncoding() { SetTextEncoding(previous_); }
    ScopedTextEncoding(const ScopedTextEncoding&) = delete;
    ScopedTextEncoding& operator=(const ScopedTextEncoding&) = delete;

  private:
    TextEncoding previous_;
};

// In Windows-1252 every byte becomes one character. In UTF-8 every sequence
// becomes its character; bytes that are no UTF-8 become U+FFFD, one for each
// sequence cut short or byte that starts none.
QString FromAnsi(std::string_view text);

// In Windows-1252 every character becomes one byte, and a character that
// Windows-1252 lacks becomes "?". In UTF-8 every character becomes its
// sequence, and a lone surrogate becomes "?".
std::string ToAnsi(QStringView text);

// True when every character of text has a form in the toolkit's encoding, so
// ToAnsi keeps it.
bool IsAnsi(QStringView text);

// A Windows-1252 text, whatever the toolkit's encoding.
QString FromWindows1252(std::string_view text);

// The toolkit's form of a Windows-1252 text: the text itself, or its UTF-8.
std::string ToolkitText(std::string_view windows1252);

// The number of characters (code points) of text; a pair of surrogates is
// one.
std::size_t CountCharacters(QStringView text);

// The number of characters of a text in the toolkit's encoding: its bytes in
// Windows-1252, its code points in UTF-8 (a byte that starts no sequence
// counts as one).
std::size_t CountCharacters(std::string_view text);

// The first count characters of a text in the toolkit's encoding (the
// whole text when it has no more).
std::string FirstCharacters(std::string_view text, std::size_t count);

// Copies at most count - 1 bytes of text and a terminating zero into buffer,
// like WM_GETTEXT, and returns the number of bytes copied without the zero.
// In UTF-8 the copy ends before a sequence that would not fit whole.
// count 0 copies nothing. REQUIRES: buffer has room for count bytes.
std::size_t CopyText(char* buffer, std::size_t count, std::string_view text);

}  // namespace zelta::ui
