/*
 * Reads and writes embedded tags through TagLib, moving them between TagLib property maps and a
 * QMap of QString keys to QStringList values. Reading clears the map, then merges what the file
 * holds. For WAV the ID3v2 tag is merged before LIST INFO, and merge never replaces a key already
 * present, so the ID3v2 value is kept. Writing builds one property map from the QMap, sets it on
 * the file (on both tags for WAV), then saves.
 */
#include "components/codec/AudioCodecTags.h"

#include <QFile>

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

namespace AudioCodecTags {

namespace {

// to8Bit(true) gives UTF-8, which fromStdString reads, so text outside Latin-1 keeps its
// characters.
QString toQ(const TagLib::String& s) { return QString::fromStdString(s.to8Bit(true)); }
TagLib::String toT(const QString& s) { return TagLib::String(s.toStdString(), TagLib::String::UTF8); }

void merge(Properties& into, const TagLib::PropertyMap& map)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = toQ(it->first);
        if (into.contains(key))
            continue;
        QStringList values;
        for (const TagLib::String& v : it->second)
            values.append(toQ(v));
        // A property with an empty value list adds no key.
        if (!values.isEmpty())
            into.insert(key, values);
    }
}

}  // namespace

bool read(const QString& path, Properties& properties)
{
    properties.clear();
    const QByteArray name = QFile::encodeName(path);
    // The false argument tells TagLib not to read audio properties; only the tags are used.
    TagLib::FileRef ref(name.constData(), false);
    if (ref.isNull() || !ref.file()->isValid())
        return false;
    // WAV files keep tags in two separate stores, which the generic properties call would not
    // merge this way; every other type takes the generic path.
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(ref.file())) {
        if (wav->hasID3v2Tag())
            merge(properties, wav->ID3v2Tag()->properties());
        if (wav->hasInfoTag())
            merge(properties, wav->InfoTag()->properties());
        return true;
    }
    merge(properties, ref.file()->properties());
    return true;
}

bool write(const QString& path, const Properties& properties)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileRef ref(name.constData(), false);
    if (ref.isNull() || !ref.file()->isValid())
        return false;
    TagLib::PropertyMap map;
    // Each key and each of its values is converted to a UTF-8 TagLib::String.
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        TagLib::StringList values;
        for (const QString& v : it.value())
            values.append(toT(v));
        map.insert(toT(it.key()), values);
    }
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(ref.file())) {
        // Both places, so readers that look at only one of them find the tags.
        wav->ID3v2Tag()->setProperties(map);
        wav->InfoTag()->setProperties(map);
        return wav->save();
    }
    ref.file()->setProperties(map);
    return ref.save();
}

}  // namespace AudioCodecTags
