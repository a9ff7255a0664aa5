#pragma once

#include <QList>
#include <QString>

// The text a cart carries when it is dragged between the suite's windows:
// !BRHardDiskItem StationDatabase="name" Reference="12,13"
// Any other dragged text is not a cart reference.
namespace CartReference {

QString Format(const QList<int>& carts, const QString& stationDatabase = {});

struct Parsed {
    QList<int> carts;
    QString stationDatabase;
};
// The carts of a reference text; empty for any other text. Numbers that are not carts
// are left out.
Parsed Parse(const QString& text);

}  // namespace CartReference
