// Opening the database file is done by every user action, so it must stay cheap.
#include "data/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_OpenDatabase(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quorvo-e.mdb"));
    DatabaseFile::create(path, DatabaseFile::password());
    for (auto _ : state) {
        Database db = Database::open(path, DatabaseFile::password());
        benchmark::DoNotOptimize(db.handle());
    }
}
BENCHMARK(BM_OpenDatabase);

BENCHMARK_MAIN();
