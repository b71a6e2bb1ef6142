// The standard streams as the tool needs them: bytes pass unchanged (an
// export record keeps its exact bytes, a JSON file is read as written), and
// a terminal shows UTF-8. One implementation per platform.
#ifndef LCMETHOD_CONSOLE_H_
#define LCMETHOD_CONSOLE_H_

// Called once at the start of main().
void PrepareStandardStreams();

#endif  // LCMETHOD_CONSOLE_H_
