/*
 * Shows a fixed notice with one button; the result is ignored, so closing the box counts as
 * acknowledging it.
 */
#include "editor/dialogs/write_failure.h"

#include "editor/dialogs/message_box.h"

namespace zelta {

void ReportWriteFailure() {
    ShowMessageBox("File access problem",
                   "\r\nMirla could not write to the ini-file.\r\n\r\n"
                   "The file may be write protected or bad path is given on the command line.",
                   "I know it now...");
}

}  // namespace zelta
