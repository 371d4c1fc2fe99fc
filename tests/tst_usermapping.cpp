/*
 * Checks the mapping between user coordinates and pixels in both directions, with its rounding,
 * its limits for distant values and its answer when a surface has no extent.
 */
#include "core/geometry/usermapping.h"

#include <QTest>

#include <limits>

using namespace fry;

class TestUserMapping : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mapping_data();
    void mapping();
    void unmapAndValidity();
};

void TestUserMapping::mapping_data()
{
    // A 10-pixel square over user x 0..40 and y 40..0 (y upward): a quarter pixel per unit,
    // exact in binary, so that the ties below are true ties.
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::newRow("origin") << 0.0 << 40.0 << 0 << 0;
    QTest::newRow("far corner") << 40.0 << 0.0 << 10 << 10;
    QTest::newRow("tie 2.5 down to even") << 10.0 << 30.0 << 2 << 2;
    QTest::newRow("tie 3.5 up to even") << 14.0 << 26.0 << 4 << 4;
    QTest::newRow("negative tie -2.5 to -2") << -10.0 << 50.0 << -2 << -2;
    // 10.4 / 4 is 2.6, and so is (40 - 29.6) / 4.
    QTest::newRow("not a tie rounds to nearest") << 10.4 << 29.6 << 3 << 3;
    // Results beyond the limit are clamped to it, since converting such a double to int would be
    // undefined.
    QTest::newRow("far away saturates") << 1e12 << -1e12 << UserPixelMap::kFarAway << UserPixelMap::kFarAway;
    QTest::newRow("far negative saturates")
        << -1e12 << 1e12 << -UserPixelMap::kFarAway << -UserPixelMap::kFarAway;
    QTest::newRow("infinity saturates")
        << std::numeric_limits<double>::infinity() << 40.0 << UserPixelMap::kFarAway << 0;
}

void TestUserMapping::mapping()
{
    QFETCH(double, u);
    QFETCH(double, v);
    QFETCH(int, px);
    QFETCH(int, py);
    // Left, top, width and height in user units, then the pixel size; the negative height makes y
    // grow upwards.
    const UserPixelMap map(0, 40, 40, -40, 10, 10);
    QCOMPARE(map.MapX(u), px);
    QCOMPARE(map.MapY(v), py);
}

void TestUserMapping::unmapAndValidity()
{
    const UserPixelMap map(0, 40, 40, -40, 10, 10);
    QVERIFY(map.isValid());
    // Four units to a pixel: 2 * 4 = 8 across, and 40 - 8 = 32 down from the top.
    QCOMPARE(map.UnmapX(2), 8.0);
    QCOMPARE(map.UnmapY(2), 32.0);
    QCOMPARE(map.MapX(map.UnmapX(7)), 7);
    // A surface with no extent maps nothing and says so.
    const UserPixelMap empty(0, 0, 0, 0, 10, 10);
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.MapX(123), 0);
    // No pixels is as invalid as no user extent.
    QVERIFY(!UserPixelMap(0, 40, 40, -40, 0, 10).isValid());
}

QTEST_GUILESS_MAIN(TestUserMapping)
#include "tst_usermapping.moc"
