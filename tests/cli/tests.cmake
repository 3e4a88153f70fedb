# End-to-end cases are registered here.
