#pragma once

class MDIIV;

namespace Reg {
// The start procedure: shows the main window and nothing else.
MDIIV *Main();
} // namespace Reg
