// The four pieces of Music/, written out in the notation of score.h:
// an andante for piano and strings, a dance for recorder and lute, a slow
// nocturne for celesta and choir, and a drifting piece for synthesizers.
#include "assets/music/pieces.h"

#include <string>
#include <vector>

#include "assets/music/score.h"

namespace music {

namespace {

// One bar of accompaniment: its chord's pitches for the broken chord and the
// pad, and its bass.
struct Bar {
    // Pitches separated by spaces and without lengths, because Voice::Broken picks them by index
    // and adds the length itself.
    const char* broken;
    // A bracketed chord without a length, so the caller can append "w" or "h". It is empty in the
    // dance, which has no pad voice.
    const char* pad;
    const char* bass;
};

// --- music1: Andante in G -----------------------------------------------------

Song Andante() {
    // Four quarters to a bar give 1920 ticks per bar.
    Song song(76, 4, 4);
    // The numbers are channel, program, volume, pan and reverb, in the order of Instrument's
    // fields. Chorus keeps its default of 0 when left out.
    const int right = song.AddTrack({"Piano", 0, 0, 115, 72, 45});
    const int left = song.AddTrack({"Piano left hand", 1, 0, 95, 56, 45});
    const int strings = song.AddTrack({"Strings", 2, 48, 70, 40, 70});
    const int cello = song.AddTrack({"Cello", 3, 42, 85, 86, 60});

    const Bar G{"g2 d3 g3 b3", "[g3 b3 d4]", "g2"}, DF{"f#2 d3 f#3 a3", "[f#3 a3 d4]", "f#2"},
        Em{"e2 b2 e3 g3", "[e3 g3 b3]", "e2"}, C{"c2 g2 c3 e3", "[e3 g3 c4]", "c3"},
        GD{"d2 g2 b2 d3", "[g3 b3 d4]", "d2"}, Am{"a2 e3 a3 c4", "[a3 c4 e4]", "a2"},
        D7{"d2 a2 c3 f#3", "[f#3 a3 c4]", "d2"}, D{"d2 a2 d3 f#3", "[f#3 a3 d4]", "d2"};
    // Eight eighths fill a 4/4 bar. Over G the indexes give g2 d3 g3 d3 b3 d3 g3 d3.
    const std::vector<int> alberti = {0, 1, 2, 1, 3, 1, 2, 1};

    // Each voice keeps its own cursor, so parts written one after another here still sound
    // together. Nothing aligns them: a bar too many or too few in one part shifts the rest of that
    // part against the others.
    Voice lh(song, left), pad(song, strings), bass(song, cello), melody(song, right);
    auto accompany = [&](const std::vector<Bar>& bars) {
        for (const Bar& b : bars) {
            lh.Broken(b.broken, alberti, "e");
            pad.Play(std::string(b.pad) + "w");
            bass.Play(std::string(b.bass) + "w");
        }
    };
    // The sixth bar of the first strain changes chord at the half bar.
    auto halfBar = [&](const Bar& a, const Bar& b) {
        // Each chord takes four eighths, 960 ticks, to match the half notes of the pad and bass.
        lh.Broken(a.broken, {0, 1, 2, 1}, "e").Broken(b.broken, {0, 1, 2, 1}, "e");
        pad.Play(std::string(a.pad) + "h " + b.pad + "h");
        bass.Play(std::string(a.bass) + "h " + b.bass + "h");
    };

    // Four bars, completed to eight by either ending.
    const std::string strainA =
        "b4q d5q g5q f#5e e5e | d5h. a4q | g4q b4q e5q d5e c5e | b4h c5q e5q | ";
    const std::string firstEnding =
        "d5q. b4e g4q b4q | c5q e5q d5q. c5e | b4q a4e b4e g4h | a4h. rq |";
    const std::string secondEnding =
        "c5q. e5e a5q g5e f#5e | e5q d5q c5q a4q | b4q a4q g4h | g4h. rq |";
    const std::string strainB =
        "e5q. f#5e g5q b5q | a5q g5q e5h | d5q. e5e d5q b4q | a4q f#5q a5h | "
        "b5q. a5e g5q e5q | a5q. g5e e5q c5q | g5q e5q c5q e5q | a5q f#5q d5q c5q |";

    // A, A', B, A' again.
    lh.Play("!mp");
    // A mark on its own sets the loudness for what follows and does not move the cursor.
    pad.Play("!p");
    bass.Play("!mp");
    melody.Play("!mf " + strainA + firstEnding);
    // Five bars here, one split bar and two more make the eight of the strain with its first
    // ending.
    accompany({G, DF, Em, C, GD});
    halfBar(Am, D7);
    accompany({G, D});
    melody.Play(strainA + secondEnding);
    accompany({G, DF, Em, C, Am, D7, G, G});
    melody.Play("!f " + strainB);
    pad.Play("!mp");
    accompany({Em, C, G, D, Em, Am, C, D7});
    melody.Play("!mf " + strainA + secondEnding);
    pad.Play("!p");
    // Seven bars only: the eighth is written out below as the held close, under the melody's last
    // bar.
    accompany({G, DF, Em, C, Am, D7, G});
    // The last bar held: a rolled chord over the low G.
    song.TempoAt(lh.Tick() - song.TicksPerBar(), 68);
    // Four eighths and a half note fill the bar.
    lh.Play("g2e d3e g3e b3e [g2 d3 g3 b3]h");
    pad.Play("[g3 b3 d4]w");
    bass.Play("g2w");
    return song;
}

// --- music2: a dance in D dorian -------------------------------------------

Song Dance() {
    // The tempo counts quarters, so 132 is 88 dotted-quarter beats a minute, and a 6/8 bar is 6 *
    // 480 * 4 / 8 = 1440 ticks.
    Song song(132, 6, 8);
    const int recorder = song.AddTrack({"Recorder", 0, 74, 82, 52, 50});
    const int lute = song.AddTrack({"Lute", 1, 24, 74, 82, 40});
    const int drone = song.AddTrack({"Drone", 2, 42, 44, 36, 50});
    const int drums = song.AddTrack({"Hand drums", DrumChannel, 0, 66, 70, 30});

    const Bar Dm{"d3 a3 d4 f4", "", "d2"}, C{"c3 g3 c4 e4", "", "c2"}, Am{"a2 e3 a3 c4", "", "a2"},
        G{"g2 d3 g3 b3", "", "g2"}, F{"f2 c3 f3 a3", "", "f2"};
    const std::vector<Bar> chordsA = {Dm, C, Dm, Am, Dm, C, G, Dm};
    const std::vector<Bar> chordsB = {F, C, Dm, Am, F, G, Am, Dm};

    Voice tune(song, recorder), strum(song, lute), low(song, drone), drum(song, drums);
    // Drum notes sound for half their written length; an eighth of 240 ticks is released after
    // 120.
    drum.legato = 0.5;
    auto accompany = [&](const std::vector<Bar>& bars) {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            // Six eighths run up and down the chord and fill the 6/8 bar.
            strum.Broken(bars[i].broken, {0, 1, 2, 3, 2, 1}, "e");
            low.Play(std::string(bars[i].bass) + "q.");
            // The bass is struck twice a bar, once on each dotted-quarter beat.
            low.Play(std::string(bars[i].bass) + "q.");
            // Low bongo on the beats, high bongo and tambourine between.
            const bool turn = i % 4 == 3;
            // Every fourth bar of a section fills the two rests with extra strokes. Both patterns
            // last six eighths, as a bare r keeps the previous length. Pitches choose drums here:
            // c#4 is key 61, c4 is 60 and f#3 is 54.
            drum.Play(turn ? "!f c#4e !mp f#3e !mf c4e c4e !mp f#3e c4e"
                           : "!f c#4e r !mp f#3e !mf c4e r !mp f#3e");
        }
    };

    const std::string a =
        "d5q a4e d5q e5e | f5q e5e d5q c5e | d5q e5e f5e g5e a5e | e5q. a4q. | "
        "d5q a4e d5q e5e | f5q g5e a5q f5e | g5e f5e e5e d5q c5e | d5q. rq. |";
    const std::string b =
        "a5q c6e a5q f5e | g5q e5e c5q e5e | f5e e5e d5e a5q f5e | e5q. a4q. | "
        "a5q c6e d6q c6e | b5q a5e g5q b5e | a5e g5e f5e e5q c5e | d5q. rq. |";

    // Two bars of lute and drums, then A A B B A B.
    tune.Skip(2 * song.TicksPerBar());
    strum.Play("!mf");
    low.Play("!p");
    accompany({Dm, Dm});
    // Six strains of eight bars. The accompaniment calls below must follow the same order of
    // sections, as they are not derived from this text.
    tune.Play("!mf " + a + a + "!f " + b + b + "!mf " + a + "!f " + b);
    for (int pass = 0; pass < 2; ++pass) accompany(chordsA);
    for (int pass = 0; pass < 2; ++pass) accompany(chordsB);
    accompany(chordsA);
    accompany(chordsB);
    // The closing stroke falls on bar 50, counted from 0, just after the tune's last rest.
    strum.Play("[d3 a3 d4 f4]q.");
    low.Play("d2q.");
    drum.Play("!f c#4q.");
    return song;
}

// --- music3: a nocturne in A minor -----------------------------------------

Song Nocturne() {
    Song song(60, 4, 4);
    const int celesta = song.AddTrack({"Celesta", 0, 8, 105, 74, 90});
    const int choir = song.AddTrack({"Choir", 1, 52, 78, 48, 90, 30});
    const int strings = song.AddTrack({"Slow strings", 2, 49, 86, 60, 80});
    const int bass = song.AddTrack({"Contrabass", 3, 43, 88, 64, 60});
    const int timpani = song.AddTrack({"Timpani", 4, 47, 80, 64, 60});

    // Sixteen bars, one chord each, matching the sixteen bars of the melody. The list is played
    // through twice.
    const std::vector<Bar> theme = {
        {"a3 c4 e4 a4", "[a3 c4 e4]", "a1"},     {"g3 c4 e4 a4", "[g3 c4 e4]", "g1"},
        {"f3 a3 c4 f4", "[a3 c4 f4]", "f1"},     {"e3 g#3 b3 e4", "[g#3 b3 e4]", "e1"},
        {"d3 f3 a3 d4", "[a3 d4 f4]", "d2"},     {"a3 c4 e4 a4", "[a3 c4 e4]", "a1"},
        {"bb3 d4 f4 bb4", "[bb3 d4 f4]", "bb1"}, {"e3 g#3 d4 e4", "[g#3 d4 e4]", "e1"},
        {"c4 e4 g4 c5", "[g3 c4 e4]", "c2"},     {"g3 b3 d4 g4", "[g3 b3 d4]", "g1"},
        {"a3 c4 e4 a4", "[a3 c4 e4]", "a1"},     {"e3 g3 b3 e4", "[g3 b3 e4]", "e2"},
        {"f3 a3 c4 f4", "[a3 c4 f4]", "f1"},     {"d3 f3 a3 d4", "[a3 d4 f4]", "d2"},
        {"e3 g#3 d4 e4", "[g#3 d4 e4]", "e1"},   {"a3 c4 e4 a4", "[a3 c4 e4]", "a1"}};
    const std::string melody =
        "e5q a5q c6q b5q | a5h e5h | f5q a5q c6q e6q | d6h b5h | "
        "d6q. c6e a5q f5q | e5q a5q c6h | d6q. c6e bb5q f5q | g#5h e5h | "
        "g5q e5q c5q e5q | d5h b4h | c5q e5q a5q c6q | b5h. g5q | "
        "a5q. g5e f5q a5q | f5q d5q a4h | b4q d5q g#5q b5q | a5w |";

    Voice bell(song, celesta), voices(song, choir), bow(song, strings), low(song, bass),
        drum(song, timpani);
    // Full length makes each chord end on the tick where the next begins. A repeated pitch is
    // still struck anew because note-offs sort before note-ons.
    voices.legato = 1.0;
    low.legato = 1.0;
    auto under = [&] {
        for (const Bar& b : theme) {
            voices.Play(std::string(b.pad) + "w");
            low.Play(std::string(b.bass) + "w");
        }
    };
    // A roll that swells into the last beat of a phrase.
    auto roll = [&](int bar, const char* pitch) {
        // Bars count from 0. The roll starts on the third beat, and its eight sixteenths fill 960
        // ticks, so the closing quarter lands on the next downbeat: roll(7, ...) starts at tick
        // 14400 and arrives at 15360.
        drum.At(bar * song.TicksPerBar() + 2 * TicksPerQuarter);
        drum.Play(std::string("!pp ") + pitch + "s " + pitch + " " + pitch + " " + pitch + " !p " +
                  pitch + " " + pitch + " " + pitch + " " + pitch + " !mf " + pitch + "q");
    };

    // First the celesta alone over the choir, then the strings an octave
    // lower with the celesta breaking the chords above them.
    voices.Play("!p");
    low.Play("!mp");
    bell.Play("!mf " + melody);
    under();
    // An absolute position, where the first pass of sixteen bars ends; this voice has written
    // nothing before it.
    bow.At(16 * song.TicksPerBar());
    // Must be set before Play, which writes the shifted keys at once.
    bow.transpose = -12;
    bow.Play("!mf " + melody);
    // The celesta's cursor already stands at bar 16 after the melody. Each pattern of eight
    // eighths takes one bar of the second pass.
    for (const Bar& b : theme) bell.Play("!p").Broken(b.broken, {0, 1, 2, 3, 2, 1, 2, 3}, "e");
    under();
    // The rolls can be added after the other parts because each one places its own cursor.
    roll(7, "e2");
    roll(15, "a2");
    roll(23, "e2");
    roll(31, "a2");
    // The close: A minor held two bars.
    voices.Play("[a3 c4 e4]w [a3 c4 e4]w");
    low.Play("a1w a1w");
    bell.Play("!p a5h e5h a4w");
    // The slower tempo starts one bar before the close and lasts to the end.
    song.TempoAt(31 * song.TicksPerBar(), 54);
    return song;
}

// --- music4: drifting, in D minor -------------------------------------------

Song Drift() {
    Song song(100, 4, 4);
    const int pad = song.AddTrack({"Warm pad", 0, 89, 72, 50, 100, 60});
    const int arp = song.AddTrack({"Arpeggio", 1, 81, 46, 78, 90, 40});
    const int bass = song.AddTrack({"Synth bass", 2, 38, 82, 64, 40});
    const int lead = song.AddTrack({"Lead", 3, 88, 80, 60, 100, 50});

    // Each chord two bars.
    const std::vector<Bar> chords = {
        {"d4 f4 a4 c5 e5", "[d3 a3 c4 f4]", "d2"},   {"bb3 d4 f4 a4 c5", "[bb2 f3 a3 d4]", "bb1"},
        {"f3 a3 c4 e4 g4", "[f3 a3 c4 e4]", "f2"},   {"c4 g4 d5 e5 g5", "[c3 g3 d4 e4]", "c2"},
        {"g3 bb3 d4 f4 a4", "[g3 bb3 d4 f4]", "g2"}, {"bb3 d4 f4 a4 c5", "[bb2 f3 a3 d4]", "bb1"},
        {"a3 d4 e4 g4 a4", "[a2 d3 e3 g3]", "a1"},   {"a3 c#4 e4 g4 a4", "[a2 c#3 e3 g3]", "a1"}};
    // Sixteen bars, two for each chord of the list above.
    const std::string tune =
        "a5h. g5q | f5h e5h | d5w | f5h a5h | c6h. a5q | g5h e5h | d5w | e5h g5h | "
        "f5h. d5q | bb4h d5h | f5w | a5h f5h | d5h. e5q | d5h e5h | c#5w | e5w |";

    Voice wash(song, pad), run(song, arp), low(song, bass), sing(song, lead);
    wash.legato = 1.0;
    run.legato = 0.7;
    auto accompany = [&] {
        for (const Bar& c : chords) {
            wash.Play(std::string(c.pad) + "w " + c.pad + "w");
            // Eight sixteenths are half a bar, so four rounds cover the chord's two bars.
            run.Broken(c.broken, {0, 1, 2, 3, 4, 3, 2, 1}, "s", 4);
            const std::string r = c.bass;
            // Two bars of rhythm per chord, each adding up to four quarters with its rest.
            low.Play(r + "q. " + r + "e rq " + r + "q | " + r + "q. " + r + "e rh |");
        }
    };

    wash.Play("!mp");
    run.Play("!p");
    low.Play("!mf");
    accompany();
    // The lead stays silent during the first pass and enters with the second.
    sing.At(16 * song.TicksPerBar());
    sing.Play("!mf " + tune);
    run.Play("!mp");
    accompany();
    // Fade out on D minor.
    wash.Play("[d3 a3 c4 f4]w [d3 a3 c4 f4]w");
    run.Broken(chords[0].broken, {0, 1, 2, 3, 4, 3, 2, 1}, "s", 4);
    low.Play("d2w");
    // Lowers controller 11 once a quarter across the pad's last two bars, from 127 in steps of 12
    // down to 31 at the ninth event. It acts on the pad's channel only; the other voices keep
    // their level.
    for (int step = 0; step <= 8; ++step)
        song.Control(pad, 32 * song.TicksPerBar() + step * TicksPerQuarter, 11, 127 - step * 12);
    return song;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. It holds functions, and nothing is composed until make is called.
const std::vector<Piece>& Pieces() {
    static const std::vector<Piece> pieces = {
        {"music1.mid", Andante},
        {"music2.mid", Dance},
        {"music3.mid", Nocturne},
        {"music4.mid", Drift},
    };
    return pieces;
}

}  // namespace music
