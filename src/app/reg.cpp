#include "app/reg.h"

#include "app/mdiiv.h"

namespace Reg {

MDIIV *Main()
{
    auto *main = new MDIIV;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
    return main;
}

} // namespace Reg
