#pragma once

#include <QObject>
#include <QString>

class QThread;

// The codec check of start-up, made once the main window is up. Loading the codec libraries
// takes longer than the rest of start-up together, so it runs on a worker a moment after the
// window is shown; the editors and imports then find the libraries loaded. Destroying the
// check waits for a worker still loading.
class DeferredCodecCheck final : public QObject {
    Q_OBJECT

public:
    explicit DeferredCodecCheck(QObject* parent = nullptr);
    ~DeferredCodecCheck() override;

    // Starts the check after 'delayMs' on the event loop (once only).
    void start(int delayMs);

Q_SIGNALS:
    // On the owner's thread, only when something is missing: what SystemCheck::missingCodecs said.
    void codecsMissing(const QString& missing);

private:
    void runOnWorker();

    QThread* m_worker = nullptr;
    QString m_missing;  // written by the worker, read after it has finished
};
