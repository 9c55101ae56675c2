// Typed amounts: parsing never crashes, and what the program shows of an
// amount reads back as the same amount.
#include "data/money.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto m = Money::parse(text);
    (void)isNumericText(text);
    (void)formatMoneyText(text);
    if (!m)
        return 0;
    const auto back = Money::parse(m->toPlainText());
    if (!back || *back != *m)
        abort();
    try {
        const Money cents = m->roundedToCents();
        const auto shown = Money::parse(m->toFixed2());
        if (!shown || *shown != cents)
            abort();
        if (formatMoneyText(text) != m->toFixed2())
            abort();
    } catch (const std::overflow_error &) {
        // Only the very ends of the range cannot be rounded to cents.
    }
    return 0;
}
