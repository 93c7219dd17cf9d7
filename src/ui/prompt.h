// The prompt box in the middle of the view.
#pragma once

namespace kelp {

// Shows statusText as a question, reads one line into statusText; false when cancelled.
bool promptLine();

}  // namespace kelp
