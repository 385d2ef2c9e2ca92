#pragma once
// Word-processor documents (".doc", ".docx", ".odt") as rich text, through
// LibreOffice run headless: with an argument vector, a private profile, a
// fresh private output folder and a time limit. Only the file the
// conversion itself wrote is read; the folder is removed afterwards.
#include <cstdint>
#include <string>

namespace korvane {

// True when LibreOffice ("soffice") is on the path: document import offers
// word documents only then.
bool docConverterAvailable();
// The RTF bytes of `source`. False with `why` ("the document could not be
// converted: " and the cause) when LibreOffice is missing, fails, outlasts
// `timeoutMs` or writes nothing; `rtf` is then left as it was.
bool doc2rtf(const std::string& source, std::string& rtf, std::string& why,
             int32_t timeoutMs = 120000);

} // namespace korvane
