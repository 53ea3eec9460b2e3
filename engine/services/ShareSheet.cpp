/*
 * Keeps each share request whole but logs just its file and subject, not the text.
 */
#include "engine/services/ShareSheet.h"

#include "engine/Log.h"

namespace bulwark::engine {

void RecordingShareSheet::Share(const ShareRequest& request) {
    requests.push_back(request);
    Log::Info("share (recorded): " + request.file.string() + " \"" + request.subject + "\"");
}

} // namespace bulwark::engine
