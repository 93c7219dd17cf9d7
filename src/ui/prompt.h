// The prompt box in the middle of the view: shows the question in
// statusText and reads one line typed by the user back into statusText.
#pragma once

namespace kelp {

// Shows statusText as a question and reads one line into statusText; false when
// cancelled with Esc (or by closing the window), and statusText is then left as it was.
bool promptLine();

}  // namespace kelp
