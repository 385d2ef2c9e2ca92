#pragma once
// Word-processor documents (".doc", ".docx", ".odt") as rich text or as a
// picture of their first page, through LibreOffice run headless: with an argument vector, a private
// profile, a fresh private output folder and a time limit. Only the file the conversion itself
// wrote is read; the folder is removed afterwards.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// True when LibreOffice ("soffice") is on the path: document import offers
// word documents only then.
bool docConverterAvailable();
// The RTF bytes of `source`. False with `why` ("the document could not be
// converted: " and the cause) when LibreOffice is missing, fails, outlasts
// `timeoutMs` or writes nothing; `rtf` is then left as it was.
bool doc2rtf(const std::string& source, std::string& rtf, std::string& why,
             int32_t timeoutMs = 120000);

// Largest metafile a conversion may give.
constexpr uint64_t kMaxDocMetafileBytes = 256ULL * 1024 * 1024;
// The first page of `source` (a document LibreOffice reads, or a PDF) as an
// Enhanced Metafile: the document is laid out as a PDF, whose first page
// the drawing program writes as a metafile. False with `why` ("the document
// could not be converted: " and the cause) when LibreOffice is missing,
// fails, outlasts `timeoutMs` in all or writes no metafile; `emf` is then
// left as it was.
bool doc2emf(const std::string& source, std::vector<uint8_t>& emf, std::string& why,
             int32_t timeoutMs = 120000);

} // namespace korvane
