/*
 * Runs the same checks on five data post-processors, each made by a factory in one shared data
 * function. Every processor must return malformed tables unchanged. Every clone must be a separate
 * object with the same name and the same output. A processor run twice on the same input must give
 * the same result. A local subclass that does not override process checks that the base class
 * version changes nothing.
 */
#include "IDataPostProcessor.h"
#include "NeedlePressingUpErrorEliminationProcessor.h"
#include "SortByXProcessor.h"
#include "SplitDuplicateXProcessor.h"
#include "TestEnvironment.h"
#include "ThreadAngleCompensationProcessor.h"
#include "YZeronator.h"

#include <functional>
#include <memory>

namespace {

using Factory = std::function<IDataPostProcessor *()>;

// A processor that relies on the base class's process().
class PassThroughProcessor : public IDataPostProcessor
{
public:
    PassThroughProcessor()
        : IDataPostProcessor(QStringLiteral("PassThrough"))
    {
    }
    // clone must return a new object, which the caller takes ownership of.
    IDataPostProcessor *clone() const override { return new PassThroughProcessor; }
};

// Unsorted, with duplicate x and negative heights, so that every processor changes it.
const TData sample{{4, 1, 1, 3, 2}, {-1, -5, 2, 0.5, -3}, {40, 10, 11, 30, 20}};

} // namespace

// The metatype lets the factory travel in a QTest column.
Q_DECLARE_METATYPE(Factory)

class TestPostProcessors : public QObject
{
    Q_OBJECT
private slots:
    void everyProcessor_data();
    // The data functions reuse everyProcessor_data, so both tests run on the same five processors.
    void invalidTablePassesUnchanged_data() { everyProcessor_data(); }
    void invalidTablePassesUnchanged();
    void cloneHasSameNameAndResult_data() { everyProcessor_data(); }
    void cloneHasSameNameAndResult();
    void baseProcessLeavesTableUnchanged();
};

void TestPostProcessors::everyProcessor_data()
{
    QTest::addColumn<Factory>("make");
    QTest::newRow("sort") << Factory([] { return new SortByXProcessor; });
    QTest::newRow("split") << Factory([] { return new SplitDuplicateXProcessor; });
    QTest::newRow("zero") << Factory([] { return new YZeronator; });
    QTest::newRow("angle") << Factory([] { return new ThreadAngleCompensationProcessor(30); });
    QTest::newRow("needle")
        << Factory([] { return new NeedlePressingUpErrorEliminationProcessor(0.1, 2); });
}

void TestPostProcessors::invalidTablePassesUnchanged()
{
    QFETCH(Factory, make);
    // A new processor is made for each row, and the unique_ptr takes ownership of the factory's
    // raw pointer.
    std::unique_ptr<IDataPostProcessor> p(make());
    const QList<TData> invalid{TData(), TData{{3, 1, 2}}, TData{{3, 1, 2, 5, 4}, {1, 2, 3, 4}},
                               TData{{1}, {2}}, TData{{}, {}}};
    for (const TData &table : invalid) {
        TData t = table;
        p->process(t);
        QCOMPARE(t, table);
    }
}

void TestPostProcessors::cloneHasSameNameAndResult()
{
    QFETCH(Factory, make);
    std::unique_ptr<IDataPostProcessor> p(make());
    std::unique_ptr<IDataPostProcessor> copy(p->clone());
    QVERIFY(copy.get() != p.get());
    QCOMPARE(copy->name, p->name);
    TData a = sample;
    TData b = sample;
    p->process(a);
    copy->process(b);
    // Without this check, an unchanged sample would make the comparison between a and b pass
    // trivially.
    QVERIFY(a != sample);
    QCOMPARE(b, a);
    // No state kept between runs.
    TData again = sample;
    p->process(again);
    QCOMPARE(again, a);
}

void TestPostProcessors::baseProcessLeavesTableUnchanged()
{
    PassThroughProcessor p;
    TData t = sample;
    p.process(t);
    QCOMPARE(t, sample);
    std::unique_ptr<IDataPostProcessor> copy(p.clone());
    QCOMPARE(copy->name, QStringLiteral("PassThrough"));
}

ARDENTIX_TEST_MAIN(TestPostProcessors)
#include "tst_postprocessors.moc"
