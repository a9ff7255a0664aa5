#pragma once

#include <QString>

// One change a writer makes known: the kind of record (a cart changed, a Directory
// contact, ...) and which record.
struct RecordChange {
    QString kind;
    qint64 id = 0;

    bool operator==(const RecordChange&) const = default;
};
