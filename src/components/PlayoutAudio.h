#pragma once

#include "components/CartRecord.h"
#include "components/PlayoutInterface.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class AudioSettings;
class StationTransaction;

// The audio side of the Station Database: carts.
class PlayoutAudio {
public:
    explicit PlayoutAudio(std::shared_ptr<PlayoutInterface> playout) : m_playout(std::move(playout)) {}
    void setDebugLevel(int level) { m_debugLevel = level; }
    void setAudioSettings(AudioSettings* settings) { m_audioSettings = settings; }
    // Ready for use; logs when no Station Database was found.
    bool initialise();
    PlayoutInterface& playout() const { return *m_playout; }

    // The cart with the number; absent when there is none (lastErrorNumber() 0) or on a
    // failure (lastErrorNumber() says which).
    std::optional<CartRecord> cart(int number) const;
    // The same as a code: 0, NoSuchCart, CartOutOfRange or another failure.
    int readCart(int number, CartRecord& record) const;
    // Stores the record under record.CartNumber (added or replaced, with its pictures, in
    // one transaction). 0 or an error code; nothing changes on failure.
    int writeCart(const CartRecord& record);
    // A change of the stored cart: given the record as it is stored now (a fresh record with
    // the number when the cart has none; 'exists' says which), it changes the fields its
    // caller owns and answers true, or false to store nothing.
    using CartChange = std::function<bool(CartRecord& record, bool exists)>;
    // Reads the cart, lets 'change' change it and stores the result, in one transaction
    // that holds back every other workstation's change of the cart from the read to the
    // write, so that fields written by others meanwhile are never put back as they were.
    // 'stored' receives the record as stored. 0, ChangeStopped when the change answered
    // false, or another error code; nothing changes unless it answers 0.
    //
    // With 'files', the cart's files change in the same step (see CartFileSwap): after the
    // record is written and before the commit, while no other workstation can change the
    // cart, files.place() moves them; the change's token is stored with the record, so that
    // whether a change cut off half way was committed can be told afterwards.
    struct CartFiles {
        QString token;
        // Given the record as it will be stored; false with 'error' stops the change.
        // 'moved' says whether any file was moved (only then is the token stored).
        std::function<bool(const CartRecord& stored, QString& error, bool& moved)> place;
        // The transaction did not commit after place() succeeded.
        std::function<void()> undo;
    };
    int changeCart(int number, const CartChange& change, CartRecord* stored = nullptr, const CartFiles* files = nullptr);
    // Removes the cart and its pictures; a cart that does not exist is already removed.
    // With 'files', place() is given the record as it was (nothing is stored for a cart
    // that has none) and retires its files in the same step.
    int deleteCart(int number, const CartFiles* files = nullptr);
    // Runs 'work' holding the cart as changeCart holds it (a cart without a record too), in
    // a transaction committed when work answers true: for settling what an earlier change
    // of the cart's files left half done. 0 or an error code.
    int holdCart(int number, const std::function<bool()>& work);
    // Whether the file change with the token was committed (inside a transaction of this
    // connection or outside); absent when that cannot be read.
    std::optional<bool> fileChangeCommitted(const QString& token) const;
    // Drops the note of a file change that has been settled.
    bool forgetFileChange(const QString& token);
    bool cartExists(int number) const;
    // The first cart number from 'from' to 'to' that holds no cart; absent when every one
    // does (or on a failure).
    std::optional<int> firstFreeCart(int from, int to) const;
    // The first existing cart number above 'after'; absent after the last.
    std::optional<int> nextCartNumber(int after) const;
    // The existing cart numbers from 'from' to 'to', ascending.
    QList<int> cartNumbers(int from, int to) const;
    // The cart's Length in seconds; -1 for a cart without audio or without a record.
    double cartDuration(int number) const;
    // Sets the five last plays of the stored cart to none. 0 or an error code.
    int eraseLastPlays(int number);

private:
    int checkCartNumber(int number) const;
    // The stored record of a valid cart number, inside or outside a transaction; with
    // 'forChange' its rows stay locked for the transaction. 0, NoSuchCart or a failure.
    int readStoredCart(int number, bool forChange, CartRecord& record) const;
    // The start of a change of one cart: a valid number, its transaction begun.
    int beginCartChange(int number, StationTransaction& transaction) const;
    // The end of it: the files placed (when there are any), then the commit.
    int commitWithFiles(int number, StationTransaction& transaction, const CartFiles* files,
                        const CartRecord& record) const;
    // Inside a transaction: holds the cart's row for this transaction (adding an empty row
    // for a cart not stored yet, so that its lock holds a new cart too; 'added' says so).
    int holdCartRow(int number, bool& added) const;
    // Inside the transaction: notes the token, then has the files placed.
    int placeFiles(int number, const CartFiles& files, const CartRecord& stored, bool& placed) const;
    // After a failed commit of placed files: undoes them when the change is known not to be
    // stored, leaves their journal when that cannot be told; 0 when it was stored after all.
    int afterFailedCommit(const CartFiles& files, int failure) const;

    std::shared_ptr<PlayoutInterface> m_playout;
    AudioSettings* m_audioSettings = nullptr;
    int m_debugLevel = 0;
};
