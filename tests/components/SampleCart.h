/*
 * Fills a CartRecord for tests that store a cart and read it back. The cart number also goes into
 * the file name and the description, so two sample carts differ in those fields as well as in
 * CartNumber.
 */
#pragma once

#include "components/CartRecord.h"

// A cart with every field away from its default, so that a lost field shows.
inline CartRecord sampleCart(int number)
{
    CartRecord c;
    c.CartNumber = number;
    c.FileName = "/audio/" + QString::number(number) + ".wav";
    // The é is outside ASCII, so a store that mangles text encoding changes the description.
    c.Description = "Title é " + QString::number(number);
    c.DescriptionLine = {QStringLiteral("Artist"), QStringLiteral("Album")};
    c.Category = "MUS";
    c.OutCue = "fade";
    c.AudioEnding = CartRecord::AudioSlowFade;
    c.BackColour = 0x00FF8040u;
    // The top bit is set here but not in BackColour, so a colour kept as a signed or narrower
    // number would not read back the same.
    c.ForeColour = 0x80000008u;
    c.Notes = "notes";
    c.NotesRtf = "{\\rtf1 notes}";
    c.DabText = "dab";
    c.DabRtf = "{\\rtf1 dab}";
    c.WebNotes = "web";
    c.ArtistWebLink = "https://artist.invalid/";
    c.OnlineStoreRef = "store-1";
    c.ProductTitle = "product";
    c.MusicTitle = "music";
    c.RecordLabel = "label";
    c.RecordNumber = "LBL 001";
    c.Composer = "composer";
    c.Performer = "performer";
    c.Publisher = "publisher";
    c.CopyrightCode = "PRS";
    c.RightsManagementRef = "rm-7";
    c.TotalDuration = "3:21";
    c.MusicDuration = "3:00";
    // A leap day.
    c.AirStartDate = QDate(2024, 2, 29);
    // Seconds after midnight: 6 × 3600 + 30 × 60 = 23400, which is 06:30.
    c.AirStartTime = 6 * 3600 + 30 * 60;
    c.AirEndDate = QDate(2024, 12, 31);
    c.AirEndTime = 23 * 3600;
    c.Client = "client";
    c.SchedulerID = "sched-9";
    c.Originator = "originator";
    c.OriginationDate = QDate(2023, 1, 2);
    c.Pictures = {QStringLiteral("front.jpg"), QStringLiteral("back.png")};
    // Two last plays, given second arguments 2 and 0.
    c.addLastPlay(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 5)), 2);
    c.addLastPlay(QDateTime(QDate(2024, 3, 2), QTime(11, 0, 0)), 0);
    c.PlayCount = 42;
    c.LinkedFile = "/music/linked.mp3";
    // 201.25 and the other positions below are exact in binary floating point, so they can compare
    // equal after a round trip.
    c.Length = 201.25f;
    c.Start = 0.5f;
    c.End = 200.0f;
    c.IntroStart = 1.0f;
    c.IntroEnd = 12.5f;
    c.Extro = 190.0f;
    c.HookStart = 60.0f;
    c.HookEnd = 75.0f;
    c.LoopStart = 80.0f;
    c.LoopEnd = 90.0f;
    c.MaxLoop = 3;
    c.LoopJump = 1;
    // The cue numbers range from 2 to 1023, and the four kinds Set, Pulse, Flash and Clear each
    // appear at least once.
    c.IntroStartCue = CartRecord::packCue(5, CartRecord::CueSet);
    c.IntroEndCue = CartRecord::packCue(1023, CartRecord::CuePulse);
    c.ExtroCue = CartRecord::packCue(7, CartRecord::CueFlash);
    c.HookStartCue = CartRecord::packCue(300, CartRecord::CueClear);
    c.HookEndCue = CartRecord::packCue(2, CartRecord::CueSet);
    return c;
}
