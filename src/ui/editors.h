// The property editors over the panel.
#pragma once

namespace kelp {

// Prepares the editable fields of the panel.
void initPanelFields();

}  // namespace kelp
