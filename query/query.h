#pragma once

// The query mode, `recepcion-serial --consultar`: the exchange of Recibir from the command line,
// for scripts, with no window and no display. Gives the exit status.
namespace Query {

bool asked(int argc, char **argv);
int run(int argc, char **argv);

} // namespace Query
