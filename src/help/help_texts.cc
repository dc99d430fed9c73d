/*
 * Holds the wording of the help window as constant tables and hands out one topic name or one page
 * at a time. Topics count from 1, while the tables behind them count from 0. A page has no stored
 * length: HelpPage finds it by walking the text from the top and counting the empty lines that end
 * each page. Names, page numbers and page text are therefore tied together by order alone. What is
 * returned points into the tables, so nothing is copied and it stays valid for the whole run.
 */
#include "help/help_texts.h"

#include <iterator>

namespace qv {
namespace {

// Element n holds the name of topic n + 1, and kPageOfTopic is indexed the same way, so moving a
// name means moving its page number too. Extra names do not compile, but with too few the last
// elements are silently empty.
constexpr std::string_view kTopicNames[kHelpTopics] = {
    "CONTINUE WITH GAME",
    "WHAT IS Quorvinta",
    "HOW TO OPERATE THE PROGRAM",
    "STANDARD GAME RULES",
    "MUTILEVEL INTERACTIVE GAME RULES",
    "SEPERATE LEVEL GAME RULES",
    "BOARD SETUP OPTION",
    "DIFFICULTY LEVELS",
    "GAME REPLAY OPTIONS",
    "PROGRAM INFORMATION",
    "STANDARD SOFTWARE DISCLAIMER",
};

// The pages one after another, each ended by an empty line. Every line must fit between column
// 15 and the right edge of the window (at most 53 characters): text is not clipped, and a longer
// line would write outside the screen block that the window puts back.
constexpr std::string_view kPageText[] = {
    // WHAT IS Quorvinta
    "Quorvinta is similar to the classic game of Othello",
    "The diference being that Quorvinta uses a hexagonal",
    "grid instead of a standard 8x8 square board.",
    "This gives only 6 possible directions of movement as",
    "oppossed to 8 in normal Othello. Due to use of the",
    "hexagonal grid with more pieces, Quorvinta's game",
    "play is vastly superior over the original. Mainly",
    "due to the way in which hexagons interact and there",
    "are more 'corner pieces' which are the most valuable",
    "pieces in Othello. This gives an opponent who is",
    "even 50 peices behind a good chance of winning.",
    "",
    // HOW TO OPERATE THE PROGRAM
    "The entire Quorvinta interface is based around the",
    "hexagonal grid and the 10 command buttons at the",
    "bottom of the screen. These buttons are labled with",
    "different commands depending were you are at in the",
    "program. They can be selected by moving the mouse",
    "pointer over the desired button and clicking on",
    "either mouse button.",
    "During the game play and board setup menu's, the",
    "pointer can be moved over the grid, and were you",
    "are able to make a move or selection the pointer",
    "will change to a box shape.",
    " ",
    "Help is alway's available from the green status",
    "line just below the grid.",
    "",
    // STANDARD GAME RULES
    "Standard single layer Quorvinta is played similar",
    "to Othello. In that, if one of your pieces is next",
    "to the opponents piece (or a continuous row of them)",
    "then you can take that row by placing your piece in",
    "an empty position on the opposite end. If there are",
    "any other matching row's then these will be taken",
    "too. The winner is the one with the most pieces when",
    "the board is full or no one can make a legal move.",
    "",
    // MUTILEVEL INTERACTIVE GAME RULES
    "Multi Level Interactive (MLI) Quorvinta is played on",
    "3 standard boards placed one above the other. Each",
    "board works the same way as a standard one, but now",
    "you can take peices both vertically and diagonally",
    "on the top and bottom levels. The middle level",
    "cannot interact with the top and bottom.",
    "Therefore there can be a maximum of 13 possible",
    "directions of movement.",
    "",
    // SEPERATE LEVEL GAME RULES
    "The seperate level game is just 3 standard games",
    "being played at the same time. There is no",
    "interaction between the boards. Note that it is",
    "fairly easy to be completely wiped off one board",
    "if you are worrying about the others. The same goes",
    "for the MLI board.",
    "",
    // BOARD SETUP OPTION
    "BOARD in the main menu edits the starting position.",
    "NEXT and PREV step through the built in layouts.",
    "LOAD and SAVE read and write your own layouts as",
    "files on disk (up to 8 letters, .QBS is added) and",
    "LIST shows the ones there are.",
    "Over the grid the left button places a piece of",
    "player 1 and the right button one of player 2.",
    "Both buttons together delete a piece. LEVEL picks",
    "the level you place on and DEL empties that level.",
    " ",
    "When you QUIT you may keep the board as the start",
    "of every new game.",
    "",
    // DIFFICULTY LEVELS
    "There are 4 different difficulty levels :",
    "MOST PIECES just takes the move with the most number",
    "of pieces. It play's a reasonable game.",
    "RANDOM MOVE just selects a random move. It is very",
    "easy to beat. Even a 'c' programmer could do it. Na.",
    "",
    // GAME REPLAY OPTIONS
    "AGAIN in the game menu replays the game in memory",
    "from its starting position, one move a second.",
    "Turns given away, timed out or forfeited pass",
    "without a move. Click either button to stop it;",
    "CONT then goes on from the position shown, and",
    "the later moves are dropped once you play on.",
    " ",
    "BACK during your move takes back your last move",
    "(and the computer's reply). SAVE in the game menu",
    "keeps the whole game in QUORVINT.GAM, and LOAD",
    "brings it back to continue, replay or take back.",
    "LOAD takes the newer of it and the position that",
    "the SAVE of the play bar wrote to SAVEGAME.QRV.",
    "",
    // PROGRAM INFORMATION
    "Quorvinta  Version 3.1",
    " ",
    "A modern recreation of Quorvinta, the hexagonal",
    "board game for DOS-class PCs with EGA/VGA graphics",
    "and a two-button mouse.",
    " ",
    "It plays, looks and keeps its files just as the",
    "original did, on a machine of its own: a window on",
    "today's desktops, or a headless runner that plays",
    "a script for tests and screenshots.",
    " ",
    "Written by the Quorvinta developers.",
    "",
    // STANDARD SOFTWARE DISCLAIMER
    "This program comes with no warranty of any kind.",
    "It is only a game, but should it lose your saved",
    "games, upset your cat or keep you up all night,",
    "that is your own lookout: its authors accept no",
    "responsibility for anything that comes of it.",
    " ",
    "Use it at your own risk, and have fun.",
    "",
};

// Where each topic's page starts, counted in pages of kPageText.
constexpr int kPageOfTopic[kHelpTopics] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

}  // namespace

// Takes the one-based topic number and steps down by one for the table, so topic 11 reads element
// 10.
std::string_view HelpTopicName(int topic) {
  // A number outside 1..11 gives an empty view instead of an index beyond the array.
  if (topic < 1 || topic > kHelpTopics) return {};
  return kTopicNames[topic - 1];
}

// Works in two passes over kPageText: the first skips the pages before the wanted one, the second
// runs to the empty line that ends it. The cost grows with the page's place in the table, which is
// small enough not to need an index.
std::span<const std::string_view> HelpPage(int topic) {
  // The range tests must stand first, because they guard the table lookup in the last one. Topic 1
  // has -1 in the table and so returns an empty span, just as an unknown topic does.
  if (topic < 1 || topic > kHelpTopics || kPageOfTopic[topic - 1] < 0) return {};
  const std::string_view* line = std::begin(kPageText);
  const std::string_view* end = std::end(kPageText);
  // The step to the next line also runs after the empty line that brings the count to 0, so the
  // loop stops on the first line of the wanted page. For page 0 the body never runs.
  for (int page = kPageOfTopic[topic - 1]; page > 0 && line != end; ++line) {
    // Topic 3 is page 1: the first page fills elements 0 to 10, element 11 is its empty line, and
    // the page starts at element 12. A row of one blank is not empty, so it does not count as an
    // end.
    if (line->empty()) --page;
  }
  // If the page number were larger than the number of pages, this would be the end of the table
  // and the span would come out empty.
  const std::string_view* first = line;
  while (line != end && !line->empty()) ++line;
  // The second pointer is one past the last line, so the closing empty line stays out. The help
  // for operating the program gives 14 lines this way, exactly kHelpPageRows; one more would
  // exceed that limit.
  return {first, line};
}

}  // namespace qv
