#pragma once

#include "components/CartRecord.h"

#include <QString>

#include <optional>

class CartStore;

// Putting a finished recording into its cart: the file is renamed over the cart's audio
// and the record's Length, title and recording lines stored in one change of the record as
// stored then, so what another workstation wrote meanwhile stays.
namespace RecordedCart {

inline const QString kPlaceholderTitle = QStringLiteral("Recording");
inline const QString kRecordedTitle = QStringLiteral("New Audio Recorded");

struct Details {
    // The cart's title when recording began; absent when not known (a recording finished
    // after its run was killed).
    std::optional<QString> titleAtStart;
    QString userName;      // empty: the "By " line stays as it is
    QString computerName;
};

// The title the cart is shown with while it is recorded into.
inline QString titleWhileRecording() { return kPlaceholderTitle; }

// Stores 'file' (in the cart's audio folder) as the cart's audio. The title becomes "New
// Audio Recorded" unless somebody gave the cart another title since recording began; the
// description lines become "By " + user and "On " + computer. 'stored' receives the record
// as stored. 0 or a CartStoreError code; on failure the cart and the file are as they were.
int store(CartStore& store, int cart, const QString& file, const Details& details, CartRecord* stored = nullptr);

// The recorded length as the history shows it ("m:ss.t").
QString lengthText(double seconds);

}  // namespace RecordedCart
