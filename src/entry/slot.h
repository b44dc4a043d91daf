// Every slot the host calls uses the 32-bit Windows callee-cleans convention;
// the exported entry alone is caller-cleans.
#pragma once

#define SLOT __attribute__((stdcall))
#define ENTRY __attribute__((cdecl))
