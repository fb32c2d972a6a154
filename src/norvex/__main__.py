"""`python -m norvex`: the norvex command."""

import sys

from norvex.cli import main

sys.exit(main())
