// The property editors.
#include "ui/editors.h"

namespace kelp {

// Prepares the editable fields of the panel.
void initPanelFields() {}

}  // namespace kelp
