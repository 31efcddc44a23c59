#pragma once

#include <array>
#include <string_view>

// The instruments a player can choose, in French: the 128 programs of
// General MIDI in its 16 families of 8, and on channel 10, which General
// MIDI keeps for percussion, the drum kits. Each text starts with the
// program number as General MIDI numbers it (1 to 128); the Program Change
// carries that number minus one.
namespace instrument_list {

inline constexpr int kPrograms = 128;
inline constexpr int kPerFamily = 8;
// General MIDI plays percussion on this channel (1 to 16), whatever program
// the other channels have.
inline constexpr int kDrumChannel = 10;

inline constexpr std::array<std::string_view, kPrograms / kPerFamily> kFamilies = {
    "Pianos",          "Percussions chromatiques", "Orgues",           "Guitares",
    "Basses",          "Cordes",                   "Ensembles",        "Cuivres",
    "Anches",          "Flûtes",                   "Synthés solo",     "Nappes de synthé",
    "Effets de synthé", "Instruments du monde",    "Percussions",      "Effets sonores"};

inline constexpr std::array<std::string_view, kPrograms> kInstruments = {
    // Pianos
    "1 Piano acoustique", "2 Piano brillant", "3 Piano électroacoustique", "4 Piano bastringue",
    "5 Piano électrique 1", "6 Piano électrique 2", "7 Clavecin", "8 Clavinet",
    // Percussions chromatiques
    "9 Célesta", "10 Glockenspiel", "11 Boîte à musique", "12 Vibraphone", "13 Marimba",
    "14 Xylophone", "15 Cloches tubulaires", "16 Tympanon",
    // Orgues
    "17 Orgue Hammond", "18 Orgue à percussion", "19 Orgue rock", "20 Orgue d'église",
    "21 Harmonium", "22 Accordéon", "23 Harmonica", "24 Bandonéon",
    // Guitares
    "25 Guitare classique", "26 Guitare folk", "27 Guitare jazz",
    "28 Guitare électrique, son clair", "29 Guitare électrique étouffée", "30 Guitare saturée",
    "31 Guitare avec distorsion", "32 Harmoniques de guitare",
    // Basses
    "33 Basse acoustique", "34 Basse électrique aux doigts", "35 Basse électrique au médiator",
    "36 Basse fretless", "37 Basse slap 1", "38 Basse slap 2", "39 Basse synthé 1",
    "40 Basse synthé 2",
    // Cordes
    "41 Violon", "42 Alto", "43 Violoncelle", "44 Contrebasse", "45 Cordes en trémolo",
    "46 Cordes en pizzicato", "47 Harpe", "48 Timbales",
    // Ensembles
    "49 Ensemble de cordes 1", "50 Ensemble de cordes 2", "51 Cordes synthé 1",
    "52 Cordes synthé 2", "53 Chœur « aah »", "54 Voix « ooh »", "55 Voix de synthèse",
    "56 Coup d'orchestre",
    // Cuivres
    "57 Trompette", "58 Trombone", "59 Tuba", "60 Trompette bouchée", "61 Cor",
    "62 Section de cuivres", "63 Cuivres synthé 1", "64 Cuivres synthé 2",
    // Anches
    "65 Saxophone soprano", "66 Saxophone alto", "67 Saxophone ténor", "68 Saxophone baryton",
    "69 Hautbois", "70 Cor anglais", "71 Basson", "72 Clarinette",
    // Flûtes
    "73 Piccolo", "74 Flûte", "75 Flûte à bec", "76 Flûte de Pan", "77 Bouteille soufflée",
    "78 Shakuhachi", "79 Sifflement", "80 Ocarina",
    // Synthés solo
    "81 Solo carré", "82 Solo dent de scie", "83 Solo calliope", "84 Solo chiff",
    "85 Solo charang", "86 Solo voix", "87 Solo en quintes", "88 Solo avec basse",
    // Nappes de synthé
    "89 Nappe new age", "90 Nappe chaude", "91 Nappe polysynthé", "92 Nappe chœur",
    "93 Nappe archet", "94 Nappe métallique", "95 Nappe halo", "96 Nappe balayage",
    // Effets de synthé
    "97 Pluie", "98 Bande originale", "99 Cristal", "100 Atmosphère", "101 Brillance",
    "102 Gobelins", "103 Échos", "104 Science-fiction",
    // Instruments du monde
    "105 Sitar", "106 Banjo", "107 Shamisen", "108 Koto", "109 Kalimba", "110 Cornemuse",
    "111 Violon folk", "112 Shehnai",
    // Percussions
    "113 Clochettes", "114 Agogo", "115 Steel drum", "116 Wood-block", "117 Taiko",
    "118 Tom mélodique", "119 Tambour de synthé", "120 Cymbale inversée",
    // Effets sonores
    "121 Bruit de frettes", "122 Respiration", "123 Rivage", "124 Gazouillis",
    "125 Sonnerie de téléphone", "126 Hélicoptère", "127 Applaudissements", "128 Coup de feu"};

struct DrumKit {
    int program;  // 1 to 128
    std::string_view text;
};

// The kits at the places General MIDI synthesizers keep them (Roland's
// numbering, which Windows' own synthesizer follows too), those the
// built-in SoundFont has as kits of their own: its jazz kit is its standard
// one again, so it is left out. A synthesizer without one of these plays
// its standard kit instead.
inline constexpr std::array<DrumKit, 7> kDrumKits = {{
    {1, "1 Batterie standard"},
    {9, "9 Batterie d'ambiance"},
    {17, "17 Batterie puissante"},
    {25, "25 Batterie électronique"},
    {26, "26 Boîte à rythmes TR-808"},
    {41, "41 Batterie aux balais"},
    {49, "49 Percussions d'orchestre"},
}};

// What every channel plays until a program is chosen: a device starts
// (and after a reset returns) on its first program, the standard kit on
// channel 10.
inline constexpr int kDefaultProgram = 1;

// Whether `program` can be chosen on `channel` (1 to 16): any of the 128,
// or on channel 10 one of the kits.
constexpr bool offered(int channel, int program)
{
    if (channel < 1 || channel > 16 || program < 1 || program > kPrograms)
        return false;
    if (channel != kDrumChannel)
        return true;
    for (const DrumKit& kit : kDrumKits)
        if (kit.program == program)
            return true;
    return false;
}

}  // namespace instrument_list
