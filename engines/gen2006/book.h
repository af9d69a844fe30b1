// Plain-text opening books, one per colour, in coordinate notation.
#ifndef GEN2006_BOOK_H
#define GEN2006_BOOK_H

#include <cstdio>

namespace sloam {

extern FILE *wbook;
extern FILE *bbook;
extern FILE *book_file;

void open_book();
void close_book();
int book_match(const char *prefix, const char *line);
int parsemove(const char *text, int side, int count);
int book_move(int side, int count);

} // namespace sloam

#endif
