/*
 * Asks whether to convert a configuration file to UTF-8, converts it on Yes and reports a failure
 * in a second box. OfferConversionToUtf8 runs both steps, taking its texts from ConvertQuestion
 * before the conversion and from FailureText after it.
 */
#include "editor/dialogs/convert_offer.h"

#include "config/convert_encoding.h"
#include "editor/dialogs/message_box.h"

namespace zelta {

namespace {

constexpr const char* kOkButton = "OK";

// Any status other than kMissing and kUnreadable keeps the default reason, a failed write.
std::string FailureText(config::ConvertStatus status) {
    const char* why = "it could not be written (the disk may be full, or the file read-only)";
    if (status == config::ConvertStatus::kMissing) why = "it is not there any more";
    if (status == config::ConvertStatus::kUnreadable) why = "it cannot be read";
    return std::string("\r\nThe configuration file was not converted to UTF-8: ") + why +
           ".\r\n\r\nNothing was changed.";
}

}  // namespace

std::string ConvertQuestion(const std::string& subject) {
    return "\r\n" + subject +
           " does not fit the configuration file, whose texts are Windows-1252.\r\n\r\n"
           "Convert the file to UTF-8? Older versions of Mirla will then show such "
           "characters as other ones.";
}

bool OfferConversionToUtf8(const char* config_file, const std::string& subject) {
    // Only button 1, Yes, goes on; No gives 2 and a closed box 0, and both leave before the file
    // is touched.
    if (ShowFittedMessageBox(kConvertCaption, ConvertQuestion(subject).c_str(), kConvertButtons) !=
        1) {
        return false;
    }
    const config::ConvertResult result = config::ConvertFile(config_file, TextEncoding::kUtf8);
    if (result.status == config::ConvertStatus::kConverted ||
        result.status == config::ConvertStatus::kAlreadyThere) {
        return true;
    }
    ShowFittedMessageBox(kConvertFailedCaption, FailureText(result.status).c_str(), kOkButton);
    return false;
}

}  // namespace zelta
