// replaced by the output module
