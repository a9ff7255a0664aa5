#include "core/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>

namespace CodePage {

namespace {

// Set once at start-up, read by any thread that decodes a file.
std::atomic<int> g_codePage{kDefaultCodePage};

QByteArray nameOf(int codePage)
{
    switch (codePage) {
    case 932: return QByteArrayLiteral("windows-31j");
    case 936: return QByteArrayLiteral("GBK");
    case 949: return QByteArrayLiteral("windows-949");
    case 950: return QByteArrayLiteral("Big5");
    case 874: return QByteArrayLiteral("windows-874");
    default: break;
    }
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    return {};
}

}  // namespace

QString current()
{
    return QString::number(g_codePage.load());
}

QString encodingName(const QString& codePage)
{
    bool ok = false;
    const int number = codePage.trimmed().toInt(&ok);
    if (!ok)
        return {};
    const QByteArray name = nameOf(number);
    if (name.isEmpty() || !QStringDecoder(name.constData()).isValid())
        return {};
    return QString::fromLatin1(name);
}

bool setCurrent(const QString& codePage)
{
    if (encodingName(codePage).isEmpty())
        return false;
    g_codePage.store(codePage.trimmed().toInt());
    return true;
}

QString decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    // Opening a converter costs more than decoding a field, so each thread keeps one.
    thread_local int decoderPage = 0;
    thread_local QStringDecoder decoder;
    const int page = g_codePage.load();
    if (page != decoderPage) {
        decoder = QStringDecoder(nameOf(page).constData(), QStringDecoder::Flag::Stateless);
        decoderPage = page;
    }
    if (!decoder.isValid()) {
        // Without a converter for the code page, Latin-1 still keeps one character per byte.
        return QString::fromLatin1(bytes.data(), bytes.size());
    }
    return decoder.decode(bytes);
}

QByteArray encode(QStringView text)
{
    if (text.isEmpty())
        return {};
    QStringEncoder encoder(nameOf(g_codePage.load()).constData(), QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

}  // namespace CodePage
