// zelta-cli export and import between files of the two encodings: texts and
// names arrive in the target's encoding, or nothing is copied.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

const std::string kUtf8 = "[ZELTA]\nEncoding=UTF-8\n";
// 15 characters in 45 bytes: the import must accept the name by its characters, not by its bytes.
const std::string kZhong15 =
    "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"
    "\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"
    "\xe4\xb8\xad";

// One export or import between two files. An empty "after" text means unchanged, so a case cannot
// ask for a file to end up empty.
struct Case {
    const char* name;
    std::string config;    // zelta.ini
    std::string exchange;  // maps.key; "" for none
    // Map names are written in UTF-8 here whatever the files use: Caf\xc3\xa9 also selects the map
    // stored as Caf\xe9.
    std::string command;   // after "zelta-cli", with INI and KEY for the files
    int exit_code;
    std::string config_after;    // "" : as before
    std::string exchange_after;  // "" : as before
    // Parts of the error output, looked for separately and in no set order.
    std::vector<std::string> errors;
};

std::vector<Case> Cases() {
    return {
        {"export from UTF-8 makes a UTF-8 exchange file",
         kUtf8 + "[MAPS]\nCaf\xc3\xa9=\n[Caf\xc3\xa9]\n30_N=\xc5\x82\\u{3b1}\n",
         "",
         "export --ini INI Caf\xc3\xa9 KEY",
         0,
         "",
         "[ZELTA]\nEncoding=UTF-8\n\n[MAPS]\nCaf\xc3\xa9=\n\n[Caf\xc3\xa9]\n30_N=\xc5\x82\\u{3b1}"
         "\n",
         {}},
        {"export from Windows-1252 makes a Windows-1252 one",
         "[MAPS]\nCaf\xe9=\n[Caf\xe9]\n30_N=\xe4\n",
         "",
         "export --ini INI Caf\xc3\xa9 KEY",
         0,
         "",
         "[MAPS]\nCaf\xe9=\n\n[Caf\xe9]\n30_N=\xe4\n",
         {}},
        {"import of Windows-1252 into UTF-8",
         kUtf8 + "[MAPS]\n",
         "[MAPS]\nCaf\xe9=\n[Caf\xe9]\n30_N=\xe4\\s\\u{41}\n",
         "import --ini INI KEY Caf\xc3\xa9",
         0,
         kUtf8 + "[MAPS]\nCaf\xc3\xa9=\n\n[Caf\xc3\xa9]\n30_N=\xc3\xa4\\s\\\\u{41}\n",
         "",
         {}},
        {"import of UTF-8 that fits Windows-1252",
         "[MAPS]\n",
         kUtf8 + "[MAPS]\nCaf\xc3\xa9=\n[Caf\xc3\xa9]\n30_N=\xc3\xa4\\u{20AC}\\u{20}\n",
         "import --ini INI KEY Caf\xc3\xa9",
         0,
         "[MAPS]\nCaf\xe9=\n\n[Caf\xe9]\n30_N=\xe4\x80\\s\n",
         "",
         {}},
        {"import of characters that Windows-1252 lacks",
         "[MAPS]\n",
         kUtf8 + "[MAPS]\nPolski=\n[Polski]\n30_N=\xc5\x82\n31_N=a\\u{3b1}\n",
         "import --ini INI KEY Polski",
         2,
         "",
         "",
         {"map \"Polski\", line 6: \"\xc5\x82\" (U+0142) does not fit Windows-1252",
          "map \"Polski\", line 7: \"\xce\xb1\" (U+03B1) does not fit Windows-1252",
          "zelta-cli convert --to utf-8"}},
        {"import of a name that Windows-1252 lacks",
         "[MAPS]\n",
         "[MAPS]\nA=\n[A]\n30_N=a\n",
         "import --ini INI KEY A \xc5\x81\xc3\xb3\x64\xc5\xba",
         2,
         "",
         "",
         {"does not fit", "zelta-cli convert --to utf-8"}},
        {"import of a UTF-8 exchange file with invalid lines",
         kUtf8 + "[MAPS]\n",
         kUtf8 + "[MAPS]\nA=\n[A]\n30_N=\xc0\xaf\n31_N=ok\n32_N=\xed\xa0\x80\n",
         "import --ini INI KEY A",
         2,
         "",
         "",
         {"maps.key, line 6: not valid UTF-8", "maps.key, line 8: not valid UTF-8",
          "nothing copied"}},
        {"import of a map name of 15 CJK characters",
         kUtf8 + "[MAPS]\n",
         kUtf8 + "[MAPS]\n" + kZhong15 + "=\n[" + kZhong15 + "]\n30_N=x\n",
         "import --ini INI KEY " + kZhong15,
         0,
         kUtf8 + "[MAPS]\n" + kZhong15 + "=\n\n[" + kZhong15 + "]\n30_N=x\n",
         "",
         {}},
    };
}

TEST(ExchangeEncoding, TextsAndNamesArriveInTheTargetsEncoding) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::string dir = folder.path().string();
        std::string ini = dir + "/zelta.ini";
        std::string key = dir + "/maps.key";
        WriteFile(ini, c.config);
        // Without an exchange text the file is not created, so an export has to make it itself.
        if (!c.exchange.empty()) WriteFile(key, c.exchange);
        std::string command = c.command;
        // Each command must contain both INI and KEY: if one is absent, find returns npos and
        // replace throws. Only the first occurrence is replaced, and the quotes keep the path one
        // shell argument.
        command.replace(command.find("INI"), 3, "'" + ini + "'");
        command.replace(command.find("KEY"), 3, "'" + key + "'");
        std::string line = "'" + CliPath() + "' " + command + " >'" + dir + "/stdout.txt' 2>'" +
                           dir + "/stderr.txt'";
        int status = std::system(line.c_str());
        std::string errors = ReadFile(dir + "/stderr.txt");
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exit_code) << errors;
        // Checked after failed runs too, which is how the cases with exit code 2 prove that
        // nothing was copied.
        EXPECT_EQ(ReadFile(ini), c.config_after.empty() ? c.config : c.config_after);
        // Skipped only when a case has no exchange file before and expects none after, as there
        // would be nothing to read.
        if (!c.exchange.empty() || !c.exchange_after.empty()) {
            EXPECT_EQ(ReadFile(key), c.exchange_after.empty() ? c.exchange : c.exchange_after);
        }
        for (const std::string& error : c.errors) {
            EXPECT_NE(errors.find(error), std::string::npos) << error << "\n---\n" << errors;
        }
    }
}

}  // namespace
}  // namespace zelta::testing
