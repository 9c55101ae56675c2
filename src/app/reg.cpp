#include "app/reg.h"

#include "app/mdiiv.h"
#include "data/maintenancestore.h"

namespace Reg {

MDIIV *Main()
{
    // What a copy of the program stopped by force left behind.
    MaintenanceStore::removeLeftovers();
    auto *main = new MDIIV;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
    return main;
}

} // namespace Reg
