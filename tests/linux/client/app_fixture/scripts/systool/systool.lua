-- Loaded before main: the status table the application writes the clock to.
Status = Status or { NowTime = 0, ElapseTime = 0 }
