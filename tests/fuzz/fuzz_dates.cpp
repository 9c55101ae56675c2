// Typed dates: parsing never crashes, and a date that reads back from its
// shown form (inside the two-digit-year window) is the same date.
#include "data/dates.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QDate today(2026, 12, 12);
    const auto d = Dates::parse(text, today);
    (void)Dates::fromIso(text);
    if (!d)
        return 0;
    if (!d->isValid())
        abort();
    if (Dates::fromIso(Dates::toIso(*d)) != *d && d->year() > 0 && d->year() < 10000)
        abort();
    const int year = d->year();
    if (year >= today.year() - 79 && year <= today.year() + 20) {
        if (Dates::parse(Dates::toText(*d), today) != *d)
            abort();
    }
    return 0;
}
