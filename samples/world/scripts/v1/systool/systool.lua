-- Loaded before main: the table the application writes the scripts' clock to.
Status = Status or { NowTime = 0, ElapseTime = 0 }
