#pragma once

// The layout of the benchmark station, shared by make_station (which builds it) and
// storage_bench (which measures on it and picks its days and cart numbers from it).
#include <QString>

namespace BenchStation {

// Bumped whenever the layout below changes, so an older file is rebuilt, not reused.
inline const QString kLayoutSetting = QStringLiteral("BenchStationLayout");
inline const QString kLayoutVersion = QStringLiteral("1");

constexpr int kCartCount = 100000;
constexpr long long kPlayCount = 5000000;

// Carts 1 to 60,000 without a gap; the other 40,000 in blocks of 1,000 after a gap of 100
// numbers each, so that a search for a free number from inside a block walks the block.
constexpr int kDenseCarts = 60000;
constexpr int kBlockCarts = 1000;
constexpr int kBlockGap = 100;
constexpr int kBlockCount = (kCartCount - kDenseCarts) / kBlockCarts;

// The first number of block b (0-based).
constexpr int blockStart(int b) { return kDenseCarts + kBlockGap + 1 + b * (kBlockCarts + kBlockGap); }
// The n-th cart number (0-based) of the station.
constexpr int cartNumber(int n)
{
    return n < kDenseCarts ? n + 1 : blockStart((n - kDenseCarts) / kBlockCarts) + (n - kDenseCarts) % kBlockCarts;
}
constexpr int kLastCart = blockStart(kBlockCount - 1) + kBlockCarts - 1;

// Every tenth cart has pictures: one to three of them.
constexpr int pictureCount(int cartNumber) { return cartNumber % 10 == 0 ? 1 + (cartNumber / 10) % 3 : 0; }

// The plays cover a year of days (1 January 2023 is day 44927) from three computers.
constexpr int kFirstDay = 44927;
constexpr int kDays = 365;
constexpr int kComputers = 3;

}  // namespace BenchStation
