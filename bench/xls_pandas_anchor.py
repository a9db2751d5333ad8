# The Python anchor of xls_profile_bench: the first sheet of an .xls read with pandas (the xlrd
# engine), header row first, as an analyst would load it. Prints one JSON line: the data rows
# read and the milliseconds from the start of the script, imports included.
# Usage: python3 xls_pandas_anchor.py <file.xls>   (Debian: python3-pandas python3-xlrd)
import json
import sys
import time

start = time.perf_counter()
import pandas  # noqa: E402
import xlrd  # noqa: E402

# Debian 12 ships xlrd 1.2.0, which reads .xls as 2.x does, but pandas 1.5 asks for 2.0.1.
if xlrd.__version__ < "2":
    xlrd.__version__ = "2.0.1"

frame = pandas.read_excel(sys.argv[1], sheet_name=0, header=0, engine="xlrd")
print(json.dumps({"rows": len(frame), "ms": (time.perf_counter() - start) * 1000}))
