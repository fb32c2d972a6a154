// The norvex helper layer in one include:
//   ref.hpp      Ref (owned PyObject*), Name (interned str), call / call_method / call_kw
//   args.hpp     Signature / Args: vectorcall argument parsing with the declared type rules
//   classes.hpp  ClassBuilder, method descriptors, call_super, early-stop exception helpers
//   host.hpp     host accessors with direct slot routes (norvex::host::...)
//   module.hpp   NORVEX_MODULE: the loading rules, add_function / add_object
#pragma once

#include "norvex/args.hpp"
#include "norvex/classes.hpp"
#include "norvex/host.hpp"
#include "norvex/module.hpp"
#include "norvex/ref.hpp"
