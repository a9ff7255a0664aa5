/*
 * Turns the selected lines of the play logs list into a running order of cart numbers. The
 * selection is held as persistent indexes so that it survives the optional sort. It is then read
 * back as sorted, distinct rows, and each row's cart is read through PlayoutAudio. Only carts with
 * audio are kept.
 */
#include "reports/PlayLogsPad.h"

#include "components/CartRecord.h"
#include "components/PlayoutAudio.h"
#include "reports/PlayLogsModel.h"

#include <QPersistentModelIndex>

#include <algorithm>

namespace PlayLogsPad {

QList<int> runningOrder(PlayLogsModel& model, const QList<int>& selectedRows, bool countDown,
                        const PlayoutAudio& audio, const std::function<void(int percent)>& progress)
{
    // The selection follows its lines through the sort.
    QList<QPersistentModelIndex> selected;
    for (int row : selectedRows)
        selected << QPersistentModelIndex(model.index(row, 0));
    if (countDown)
        model.sort(PlayLogsColumn::CountNumbers, Qt::AscendingOrder);
    QList<int> rows;
    // An index that became invalid, because its line is gone, is dropped.
    for (const QPersistentModelIndex& index : std::as_const(selected)) {
        if (index.isValid())
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    // Several columns of one line, or repeated rows, give one entry.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    QList<int> order;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        CartRecord cart;
        // A cart is kept only when the read returns 0 and the record has audio.
        if (audio.readCart(model.cartAt(rows[i]), cart) == 0 && cart.hasAudio())
            order << cart.CartNumber;
        if (progress)
            progress(int((i + 1) * 100 / rows.size()));
    }
    return order;
}

}  // namespace PlayLogsPad
