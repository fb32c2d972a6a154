// The norvex helper layer in one include:
//   ref.hpp      Ref (owned), Borrowed, Kept (held for the process), Name (interned str), calls
//   args.hpp     Signature / Args: vectorcall argument parsing with the declared type rules
//   classes.hpp  ClassBuilder, method descriptors, call_super, early-stop exception helpers
//   host.hpp     host accessors with direct slot routes (norvex::host::...)
//   module.hpp   NORVEX_MODULE(_WITH_STATE): the loading rules, module state, import tables,
//                add_function / add_object
//   callback.hpp CallbackType: callables handed to the host (the matcher's yield_func)
//   patterns.hpp what the pattern objects share: init / match / get_match_count parsing
#pragma once

#include "norvex/args.hpp"
#include "norvex/classes.hpp"
#include "norvex/host.hpp"
#include "norvex/module.hpp"
#include "norvex/ref.hpp"
